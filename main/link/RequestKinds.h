#pragma once
// What each kind of request is, in one place: what it writes or reads, in
// words (what the user is told when it ends unwritten), and what reads the
// controller's value back after it ended unwritten.

#include "LinkState.h"

#include <QString>

namespace RequestKinds {

// What the request writes or reads, in words ("패턴 3 항목 7").
QString what(const LinkRequest& request);

// What brings the controller's value back after the request ended unwritten.
struct ReadBack {
    bool userParams = false; // the next full read of the user parameters
    LinkRequest read;        // a read request (code 0: none)
};
ReadBack readBack(const LinkRequest& request);

} // namespace RequestKinds
