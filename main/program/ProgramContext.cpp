/*
 * Implements the shared context of the program windows. post forwards requests to the link engine,
 * and the typed helpers build a request for one pattern item, one name row or a bare code.
 * loadPatterns and unloadPatterns bracket a window's life by loading the pattern cache and later
 * saving it. PtnFetchStopped carries the fetch box's outcome from loadPatterns to unloadPatterns,
 * which clears it.
 */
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

ProgramContext::ProgramContext(ParameterStore& s, LinkEngine& e, mdlQZ415_Common& c) : store(s), engine(e), common(c)
{
}

bool ProgramContext::post(const LinkRequest& request, QWidget* from)
{
    return engine.post(request, from);
}

bool ProgramContext::loadPatterns(QWidget* parent)
{
    QString refusal;
    // When the cache does not load, a non-empty refusal reason is shown first and then the fetch
    // box runs modally; the result afterwards depends only on PtnFetchStopped.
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
    // A stopped fetch skips the save; either way the flag is cleared for the next window.
    if (!PtnFetchStopped) {
        // Told when the save ends (after the saves asked before it, if one waits for the folder).
        common.SaveLastPData(nullptr, [window = QPointer<QWidget>(window)](const QString& failure) {
            if (!failure.isEmpty())
                MessageBoxes::warning(window, window ? window->windowTitle() : QString(), failure);
        });
    }
    PtnFetchStopped = false;
}

void ProgramContext::postPatternItem(int pattern, int item, int word, QWidget* from)
{
    // A word outside 0..65535, e.g. -1 or 70000, is logged with its item and pattern and no
    // request is posted.
    if (word < 0 || word > 0xFFFF) {
        // Never wrapped into a word: nothing is sent.
        common.WriteErrLog(6, QStringLiteral("Overflow: sprdPD (%1, %2) holds no word 0..65535, nothing sent")
                                  .arg(item)
                                  .arg(pattern),
                           QStringLiteral("PostPatternItem"));
        return;
    }
    post(LinkRequest::patternItemWrite(pattern, item, word), from);
}

bool ProgramContext::postName(int row, const QString& text, QWidget* from)
{
    return post(LinkRequest::nameWrite(row, text), from);
}

void ProgramContext::post(int code, QWidget* from)
{
    post(LinkRequest::of(code), from);
}
