#pragma once
// One text panel of a status bar. A text wider than the panel is cut with
// "…" on screen and shown whole in the tooltip, under the panel's name.
// Screen readers get the name as the accessible name and the whole current
// text as the accessible description, changed with the text.

#include <QLabel>

class StatusPanel : public QLabel {
    Q_OBJECT
public:
    // name: what the panel holds ("메시지"), its tooltip and accessible name.
    explicit StatusPanel(const QString& name, QWidget* parent = nullptr);

    void setPanelText(const QString& text);
    QString panelText() const { return m_text; }
    // True while the panel shows its whole text.
    bool showsWholeText() const { return text() == m_text; }

    // Wide enough for the whole text; it may be made narrower.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();

    QString m_name;
    QString m_text;
};
