#include "PushButtons.h"

#include <QEvent>
#include <QPushButton>
#include <QVariant>

namespace {
void clearAutoDefault(QWidget* window)
{
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->autoDefault())
            b->setAutoDefault(false);
}

// Clears them again before each show, before a dialog picks its default.
class ShowWatch : public QObject {
public:
    explicit ShowWatch(QWidget* window) : QObject(window) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched == parent())
            clearAutoDefault(static_cast<QWidget*>(watched));
        return false;
    }
};
} // namespace

void PushButtons::noAutoDefault(QWidget* window)
{
    clearAutoDefault(window);
    static const char* const watched = "noAutoDefaultWatched";
    if (window->property(watched).toBool())
        return;
    window->setProperty(watched, true);
    window->installEventFilter(new ShowWatch(window));
}
