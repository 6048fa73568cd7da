#include "ProgramContext.h"

#include "LinkEngine.h"
#include "MessageBoxes.h"
#include "ParameterStore.h"
#include "ProgramModel.h"
#include "frmQZ415_PTN_Recv.h"
#include "mdlQZ415_Common.h"

#include <QPointer>
#include <QWidget>

namespace PM = ProgramModel;

namespace {
std::array<quint8, 2> wordData(int word) { return {quint8(PM::hi(word)), quint8(PM::lo(word))}; }
} // namespace

ProgramContext::ProgramContext(ParameterStore& s, LinkEngine& e, mdlQZ415_Common& c) : store(s), engine(e), common(c)
{
}

bool ProgramContext::postEntry(const LinkRequest& request, QWidget* from)
{
    return engine.post(request, from);
}

bool ProgramContext::loadPatterns(QWidget* parent)
{
    QString refusal;
    if (!common.LoadLastPData(&refusal)) {
        if (!refusal.isEmpty())
            MessageBoxes::warning(parent, parent ? parent->windowTitle() : QString(), refusal);
        frmQZ415_PTN_Recv box(*this, parent);
        box.exec();
    }
    return !PtnFetchStopped;
}

void ProgramContext::unloadPatterns(QWidget* window)
{
    if (!PtnFetchStopped) {
        // Told when the save ends (after the saves asked before it, if one waits for the folder).
        common.SaveLastPData(nullptr, [window = QPointer<QWidget>(window)](const QString& failure) {
            if (!failure.isEmpty())
                MessageBoxes::warning(window, window ? window->windowTitle() : QString(), failure);
        });
    }
    PtnFetchStopped = false;
}

void ProgramContext::postPatternItem(int pattern, int item, QWidget* from)
{
    const int word = PM::cellWord(PM::patternItem(store.sprdPD, pattern, item));
    if (word < 0) {
        // Never wrapped into a word: the store cell is not sent.
        common.WriteErrLog(6, QStringLiteral("Overflow: sprdPD (%1, %2) holds no word 0..65535, nothing sent")
                                  .arg(item)
                                  .arg(pattern),
                           QStringLiteral("PostPatternItem"));
        return;
    }
    postEntry(LinkRequest::patternItemWrite(pattern, item, word), from);
}

bool ProgramContext::postName(int row, QWidget* from)
{
    return postEntry(LinkRequest::nameWrite(row, store.sprdTD.text(1, row)), from);
}

void ProgramContext::postSegmentItems(int pattern, int segment, int first, int last, int word, QWidget* from)
{
    LinkRequest r;
    r.code = 202;
    r.index = first;
    r.endIndex = last;
    r.data = wordData(word);
    r.pattern = pattern;
    r.segment = segment;
    postEntry(r, from);
}

void ProgramContext::postSegmentCount(int pattern, int fromSegment, int lastSegment, int count, QWidget* from)
{
    LinkRequest r;
    r.code = 203;
    r.index = PM::ItemSegCount;
    r.data = wordData(count);
    r.pattern = pattern;
    r.segment = fromSegment;
    r.segCount = lastSegment;
    postEntry(r, from);
}

void ProgramContext::postPatternRecord(int pattern, QWidget* from)
{
    LinkRequest r;
    r.code = 205;
    r.pattern = pattern;
    postEntry(r, from);
}

void ProgramContext::postPatternCopy(int pattern, int segCount, QWidget* from)
{
    LinkRequest r;
    r.code = 211;
    r.pattern = pattern;
    r.segment = 1;
    r.segCount = segCount;
    postEntry(r, from);
}

void ProgramContext::post(int code, QWidget* from)
{
    postEntry(LinkRequest::of(code), from);
}
