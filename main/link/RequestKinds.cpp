/*
 * Describes each kind of link request through one table of code ranges: what() turns a request
 * into text and readBack() names what restores the controller's value after the request ended
 * unwritten. Both look up the request's code with kindOf(), which returns the first range holding
 * it, and fall back to a generic text or an empty ReadBack for codes outside every range.
 * Read-back requests come from read(), which builds a request of the given code from the written
 * request's index and pattern.
 */
#include "RequestKinds.h"

#include <functional>

namespace RequestKinds {
namespace {

LinkRequest read(int code, int index, int pattern)
{
    LinkRequest r = LinkRequest::of(code);
    r.index = index;
    // Only code 4 gets endIndex equal to index, so a text read-back (after 103) covers the one
    // entry index..index; other codes leave it 0.
    r.endIndex = code == 4 ? index : 0;
    r.pattern = pattern;
    return r;
}

using What = std::function<QString(const LinkRequest&)>;
using Back = std::function<ReadBack(const LinkRequest&)>;

struct Kind {
    int first, last; // request codes first..last
    What what;
    Back back;
};

const Back none = [](const LinkRequest&) { return ReadBack{}; };
// A user-parameter write is restored by the next full read of the user parameters, not by its own
// read request.
const Back userParams = [](const LinkRequest&) { return ReadBack{true, {}}; };
// The whole pattern, its segments with it.
const Back wholePattern = [](const LinkRequest& r) { return ReadBack{false, read(61, 0, r.pattern)}; };

// kindOf takes the first matching range, so ranges must not overlap; a code listed twice would
// only ever use its first entry.
const Kind kinds[] = {
    {4, 4, [](const LinkRequest& r) { return QStringLiteral("텍스트 %1 읽기").arg(r.index); }, none},
    {11, 11, [](const LinkRequest&) { return QStringLiteral("현재화면 읽기"); }, none},
    {51, 54, [](const LinkRequest&) { return QStringLiteral("파라메터 수신"); }, none},
    {151, 154, [](const LinkRequest&) { return QStringLiteral("파라메터 송신"); }, none},
    {101, 101, [](const LinkRequest& r) { return QStringLiteral("운전 파라메터 %1").arg(r.index); }, none},
    {102, 102, [](const LinkRequest& r) { return QStringLiteral("사용자 파라메터 %1").arg(r.index); }, userParams},
    {104, 104,
     [](const LinkRequest& r) { return QStringLiteral("사용자 파라메터 %1~%2").arg(r.index).arg(r.endIndex); },
     userParams},
    {150, 150,
     [](const LinkRequest& r) { return QStringLiteral("사용자 파라메터 %1~%2").arg(r.index).arg(r.endIndex); },
     userParams},
    {103, 103,
     [](const LinkRequest& r) {
         // Index 12 and up names a pattern: index 14 gives pattern 3; lower indexes are plain
         // texts.
         return r.index >= 12 ? QStringLiteral("패턴 %1 이름").arg(r.index - 11) : QStringLiteral("텍스트 %1").arg(r.index);
     },
     [](const LinkRequest& r) { return ReadBack{false, read(4, r.index, 0)}; }},
    {201, 201, [](const LinkRequest& r) { return QStringLiteral("패턴 %1 항목 %2").arg(r.pattern).arg(r.index); },
     [](const LinkRequest& r) { return ReadBack{false, read(91, r.index, r.pattern)}; }},
    {202, 202,
     [](const LinkRequest& r) { return QStringLiteral("패턴 %1 세그먼트 %2").arg(r.pattern).arg(r.segment); },
     wholePattern},
    {203, 203, [](const LinkRequest& r) { return QStringLiteral("패턴 %1").arg(r.pattern); }, wholePattern},
    {205, 205, [](const LinkRequest& r) { return QStringLiteral("패턴 %1").arg(r.pattern); }, wholePattern},
    {211, 211, [](const LinkRequest& r) { return QStringLiteral("패턴 %1").arg(r.pattern); }, wholePattern},
    {311, 311, [](const LinkRequest&) { return QStringLiteral("운전모드"); }, none},
    {312, 328, [](const LinkRequest&) { return QStringLiteral("운전 명령"); }, none},
};

const Kind* kindOf(int code)
{
    for (const Kind& k : kinds)
        if (code >= k.first && code <= k.last)
            return &k;
    return nullptr;
}

} // namespace

QString what(const LinkRequest& r)
{
    const Kind* k = kindOf(r.code);
    // An unlisted code, say 999, is still described, with its number in the text.
    return k ? k->what(r) : QStringLiteral("요청 %1").arg(r.code);
}

ReadBack readBack(const LinkRequest& r)
{
    const Kind* k = kindOf(r.code);
    // An unlisted code gets the default ReadBack: no user-parameter read and a read of code 0,
    // meaning none.
    return k ? k->back(r) : ReadBack{};
}

} // namespace RequestKinds
