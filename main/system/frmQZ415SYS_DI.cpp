/*
 * Edits the digital inputs through three widgets. A three-row grid assigns an input and an edge to
 * each of RUN/STOP, STEP and HOLD, an option group holds the input state, and an eight-row grid
 * holds input names, action buttons and wait times. Each mode word and input word packs a flag in
 * its high byte and a number in its low byte. drawOwn unpacks them into the grids, marks the
 * inputs that a mode uses as taken, and locks their wait cells. Clicks and cell edits repack a
 * word and write it; m_filling keeps clicks raised during a redraw from writing.
 */
#include "frmQZ415SYS_DI.h"

#include "LinkState.h"
#include "ParameterStore.h"
#include "SpreadWidget.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>


namespace {
constexpr int kModeFirst = 158;  // RUN/STOP, STEP, HOLD: 158..160
constexpr int kInputFirst = 161; // inputs 1..8: 161..168
constexpr int kStatusParam = 258;
// A set flag adds 8 × 256 = 2048 to the low byte, so input 3 on a rising edge is written as 2051.
constexpr int kSetHigh = 8;
// Per mode, index 1 is the word on the rising-edge box (column 2) and index 0 the word on the
// falling-edge box (column 3); STEP and HOLD show the same word on both.
const char* const kModeWords[3][2] = {{"STOP", "RUN"}, {"STEP", "STEP"}, {"HOLD", "HOLD"}};

// A 57 x 33 check-box picture: an edge with its arrow and the row's word,
// on grey when clear and green when ticked.
QPixmap edgePicture(bool rising, const QString& word, bool ticked)
{
    QPixmap p(57, 33);
    p.fill(ticked ? QColor(0, 255, 0) : QColor(192, 192, 192));
    QPainter g(&p);
    g.setPen(QPen(Qt::black, 2));
    // y = 26 is the low level and y = 8 the high one; the vertical stroke at x = 14 is the edge,
    // so a rising edge goes from low on the left to high on the right.
    const int low = 26, high = 8, x = 14;
    g.drawLine(2, rising ? low : high, x, rising ? low : high);
    g.drawLine(x, low, x, high);
    g.drawLine(x, rising ? high : low, 24, rising ? high : low);
    // arrow head on the edge
    const int tip = rising ? high + 4 : low - 4, back = rising ? tip + 5 : tip - 5;
    g.drawLine(x, tip, x - 3, back);
    g.drawLine(x, tip, x + 3, back);
    QFont f = g.font();
    f.setPixelSize(10);
    f.setBold(true);
    g.setFont(f);
    g.drawText(QRect(26, 0, 31, 33), Qt::AlignCenter, word);
    return p;
}
} // namespace

frmQZ415SYS_DI::frmQZ415SYS_DI(const SysEditorContext& context, QWidget* parent)
    : SysEditorFrame(context, QStringLiteral("frmQZ415SYS_DI"), QStringLiteral("D/I 구성 설정"), parent)
{
    auto* body = new QWidget(this);
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(0, 0, 0, 0);

    sprdDI_State = new SpreadWidget(nullptr, body);
    sprdDI_State->setObjectName(QStringLiteral("sprdDI_State"));
    sprdDI_State->setCaption(QStringLiteral("동작모드"));
    Spread& st = sprdDI_State->spread();
    st.resize(3, Modes);
    st.setColumnKind(1, Spread::CellKind::Integer);
    sprdDI_State->setColumnEditable(1, true);
    for (int col : {2, 3})
        st.setColumnKind(col, Spread::CellKind::Picture);
    const char* const modes[Modes] = {"RUN/STOP", "STEP", "HOLD"};
    for (int m = 1; m <= Modes; ++m)
        st.setText(0, m, QString::fromLatin1(modes[m - 1]));
    sprdDI_State->setColumnWidth(0, 70);
    sprdDI_State->setColumnWidth(1, 60);
    sprdDI_State->setColumnWidth(2, 60);
    sprdDI_State->setColumnWidth(3, 60);
    sprdDI_State->setRowHeight(36);
    // The size follows from the widths set above: 70 + 3 × 60 + 6 = 256 pixels wide and 30 + 3 ×
    // 36 + 6 = 144 pixels high.
    sprdDI_State->setFixedSize(70 + 3 * 60 + 6, 30 + Modes * 36 + 6);
    grid->addWidget(sprdDI_State, 0, 0);

    QFrame* statusPanel = panel(body);
    auto* statusRow = new QGridLayout(statusPanel);
    btnDI_Status = new OptionButtons({QStringLiteral("ALL ON"), QStringLiteral("RUN ON")}, Qt::Horizontal, statusPanel);
    addRow(statusRow, QStringLiteral("D/I 입력상태"), {btnDI_Status});
    grid->addWidget(statusPanel, 1, 0);

    sprdDI = new SpreadWidget(nullptr, body);
    sprdDI->setObjectName(QStringLiteral("sprdDI"));
    sprdDI->setCaption(windowTitle());
    Spread& di = sprdDI->spread();
    di.resize(3, Inputs);
    di.setColumnKind(2, Spread::CellKind::Button);
    di.setColumnKind(3, Spread::CellKind::Integer);
    sprdDI->setColumnEditable(1, true);
    sprdDI->setColumnEditable(3, true);
    for (int r = 1; r <= Inputs; ++r) {
        di.setText(0, r, QString::number(r));
        di.setText(2, r, QStringLiteral("RST"));
    }
    sprdDI->setColumnWidth(0, 30);
    sprdDI->setColumnWidth(1, 220);
    sprdDI->setColumnWidth(2, 50);
    sprdDI->setColumnWidth(3, 70);
    sprdDI->setRowHeight(24);
    sprdDI->setFixedSize(30 + 220 + 50 + 70 + 6, 30 + Inputs * 24 + 6);
    // The input grid spans both grid rows, beside the mode grid and the state panel.
    grid->addWidget(sprdDI, 0, 1, 2, 1);
    setBody(body);

    // The state buttons keep their colours until the next redraw.
    bind(OptionRow{btnDI_Status, kStatusParam, nullptr, nullptr, nullptr, false});
    // Edits to either grid reach cellLeft; the mode grid's picture columns are handled by
    // sprdDI_State_Click instead.
    watchGrid(sprdDI);
    watchGrid(sprdDI_State);
    connect(sprdDI, &SpreadWidget::buttonClicked, this, &frmQZ415SYS_DI::sprdDI_ButtonClicked);
    connect(sprdDI_State, &SpreadWidget::cellClicked, this, &frmQZ415SYS_DI::sprdDI_State_Click);
}

void frmQZ415SYS_DI::setUp()
{
    sprdDI_State->setHeaderText(0, 1, QStringLiteral("D/I No."));
    sprdDI_State->setHeaderText(0, 2, QStringLiteral("동작모드"));
    sprdDI_State->setHeaderSpan(0, 2, 1, 2);
    sprdDI->setHeaderText(0, 1, QStringLiteral("이름"));
    sprdDI->setHeaderText(0, 2, QStringLiteral("동작"));
    sprdDI->setHeaderText(0, 3, QStringLiteral("대기 [초]"));
    // Requests the eight input names when the window is set up; drawOwn shows each name from
    // column 1 of the store's sprdTD.
    postTextRead(1, Inputs); // the eight names
}

void frmQZ415SYS_DI::setTicked(int m, bool rising)
{
    // Exactly one of a mode's two boxes is ticked: rising ticks column 2 and clears column 3, and
    // falling does the reverse.
    m_ticked[size_t(m - 1)] = {rising, !rising};
    for (int col : {2, 3})
        drawEdgeBox(col, m);
}

void frmQZ415SYS_DI::drawEdgeBox(int col, int m)
{
    const bool r = col == 2;
    sprdDI_State->setCellPicture(col, m, edgePicture(r, QString::fromLatin1(kModeWords[m - 1][r ? 1 : 0]), ticked(col, m)));
}

void frmQZ415SYS_DI::drawOwn()
{
    // m_filling stays set for the whole refill, so cell clicks raised while the grids are being
    // filled write nothing.
    m_filling = true;
    // The taken flags are rebuilt from scratch on every redraw, so an input that no mode uses any
    // more becomes editable again.
    m_taken.fill(false);
    for (int m = 1; m <= Modes; ++m) {
        const int w = word(kModeFirst + m - 1);
        // The low byte is the input and the high byte the edge flag: 2051 gives input 3 and 2051 /
        // 256 = 8, a rising edge, while 3 alone is a falling edge.
        const int input = w % 256;
        // A number above 8 names no input of this window.
        if (input >= 1 && input <= Inputs)
            m_taken[size_t(input - 1)] = true;
        // A cell that is being typed in keeps its text; only the other cells are refreshed from
        // the words.
        if (!typingIn(sprdDI_State, 1, m))
            sprdDI_State->spread().setText(1, m, QString::number(input));
        setTicked(m, w / 256 >= 1);
    }
    Spread& di = sprdDI->spread();
    for (int r = 1; r <= Inputs; ++r) {
        const int w = word(kInputFirst + r - 1);
        if (!typingIn(sprdDI, 3, r))
            di.setText(3, r, QString::number(w % 256));
        // The action button shows as chosen whenever the high byte is nonzero.
        di.setBackColor(2, r, w / 256 >= 1 ? OptionButtons::chosenColor() : OptionButtons::faceColor());
        if (!typingIn(sprdDI, 1, r))
            di.setText(1, r, context().store.sprdTD.text(1, r));
        // A taken input's wait cell is locked, and sprdDI_ButtonClicked refuses its action button.
        setCellEditable(sprdDI, 3, r, !m_taken[size_t(r - 1)]);
    }
    m_filling = false;
}

void frmQZ415SYS_DI::sprdDI_ButtonClicked(int col, int row)
{
    if (col != 2 || row < 1 || row > Inputs || m_taken[size_t(row - 1)])
        return;
    // The button's current colour decides the toggle. A chosen button writes 0, which also clears
    // the wait. Otherwise it writes 2048 plus the wait cell's whole number with 99 as its limit,
    // so a wait of 15 gives 2063.
    const bool on = sprdDI->spread().backColor(2, row) == OptionButtons::chosenColor();
    const int w = on ? 0 : kSetHigh * 256 + wholeInCell(sprdDI, 3, row, 99);
    PostParamWrite(kInputFirst + row - 1, w);
    // Redraws at once, so the button colour and wait cell are taken again from the stored word.
    redraw();
}

void frmQZ415SYS_DI::sprdDI_State_Click(int col, int row)
{
    if ((col != 2 && col != 3) || row < 1 || row > Modes || m_filling)
        return;
    // Clicking the ticked box does nothing, so each mode always keeps one edge chosen.
    if (ticked(col, row))
        return; // a ticked box stays ticked; nothing is written
    // The clicked box shows ticked at once; the other keeps its look until
    // the redraw after the write.
    m_ticked[size_t(row - 1)][col == 2 ? 0 : 1] = true;
    drawEdgeBox(col, row);
    // The write combines the edge of the clicked box with the input number in column 1, whose
    // limit is Inputs (8).
    writeModeWord(row, col == 2);
}

void frmQZ415SYS_DI::writeModeWord(int m, bool rising)
{
    const int w = (rising ? kSetHigh : 0) * 256 + wholeInCell(sprdDI_State, 1, m, Inputs);
    writeIfChanged(kModeFirst + m - 1, w);
}

void frmQZ415SYS_DI::cellLeft(SpreadWidget* grid, int col, int row, bool changed)
{
    if (!changed)
        return; // leaving without a change writes nothing
    if (grid == sprdDI_State && col == 1 && row >= 1 && row <= Modes) {
        // A new input number keeps the mode's current edge, which is rising when column 2 is
        // ticked.
        writeModeWord(row, ticked(2, row));
    } else if (grid == sprdDI && col == 3 && row >= 1 && row <= Inputs && !m_taken[size_t(row - 1)]) {
        const bool on = sprdDI->spread().backColor(2, row) == OptionButtons::chosenColor();
        // The wait is limited to 99 and written back into the cell, so the cell shows the stored
        // value; the flag is kept from the button colour.
        const int wait = wholeInCell(sprdDI, 3, row, 99);
        sprdDI->spread().setText(3, row, QString::number(wait));
        writeIfChanged(kInputFirst + row - 1, (on ? kSetHigh : 0) * 256 + wait);
    } else if (grid == sprdDI && col == 1 && row >= 1 && row <= Inputs) {
        // A name: cut to a text field at a whole character, written as a text.
        sprdDI->spread().setText(1, row, writeTextIfChanged(row, sprdDI->spread().text(1, row)));
    }
}
