#pragma once
// Parameter image and simple process of one simulated controller.
//
// Items are numbered as on the line: user parameters 1..392, run parameters
// 1..17, texts 1..311, patterns 1..300 with items 1..81, segments 1..100 with
// items 1..29, current-value rows 1..27. Out-of-range numbers read as 0 and
// are ignored on write.

#include "Frame.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVector>

class SimDevice {
public:
    static constexpr int UserParams = Frame::UserParamCount;
    static constexpr int RunParams = Frame::RunParamCount;
    static constexpr int Texts = Frame::TextCount;
    static constexpr int TextBytes = Frame::TextFieldBytes;
    static constexpr int Patterns = Frame::PatternCount;
    static constexpr int PatternItems = Frame::PatternItemCount;
    static constexpr int Segments = Frame::SegmentCount;
    static constexpr int SegmentItems = Frame::SegmentItemCount;
    static constexpr int CurrentRows = 27;
    static constexpr int CurrentBytes = Frame::CurrentValueBytes;
    static constexpr int ScreenBytes = Frame::ScreenBytes;

    // Run-parameter items the process reacts to.
    enum RunItem { RunState = 1, Step = 2, Hold = 3, StartPattern = 8, StartSegment = 9,
                   FixedTempSv = 12, FixedHumSv = 13, DecimalsItem = 15 };
    // User parameters with a meaning here.
    enum UserItem { RunMethod = 1, DecimalPlacesParam = 80 };

    explicit SimDevice(int number = 1);

    int number() const { return m_number; }

    // Factory image: what a fresh controller holds.
    void resetToDefaults();
    // All zeros, empty texts, black pictures; current values zero.
    void clearAll();

    quint16 userParam(int n) const;
    void setUserParam(int n, quint16 v);
    quint16 runParam(int n) const;
    void setRunParam(int n, quint16 v);
    // 29 bytes, zero padded.
    QByteArray text(int n) const;
    void setText(int n, const QByteArray& bytes);
    quint16 patternItem(int p, int k) const;
    void setPatternItem(int p, int k, quint16 v);
    quint16 segmentItem(int p, int s, int k) const;
    void setSegmentItem(int p, int s, int k, quint16 v);

    // Current-value rows 1..27 (byte rows hold 0..255).
    quint32 currentValue(int row) const;
    void setCurrentValue(int row, quint32 v);
    // The 45-byte RCV body.
    QByteArray currentValueBytes() const;

    QByteArray& screen() { return m_screen; }
    const QByteArray& screen() const { return m_screen; }
    QByteArray& logo() { return m_logo; }
    const QByteArray& logo() const { return m_logo; }

    bool running() const { return runParam(RunState) > 0; }

    // Advances the simulated process by one second.
    void tick();

    // Text form of the image (see Qz415Simulator for the format).
    void dump(QByteArray& out) const;
    // One line of the image text; false when the line is not understood.
    bool applyLine(const QList<QByteArray>& fields);

private:
    void startRun();
    void stopRun();
    void enterSegment(int segment);
    quint16 moveToward(quint16 pv, quint16 sv, int step) const;
    void updateSetValues();

    int m_number;
    QVector<quint16> m_up;
    QVector<quint16> m_rp;
    QVector<QByteArray> m_td;
    QVector<quint16> m_pd;
    QVector<quint16> m_sd;
    QVector<quint32> m_cv;
    QByteArray m_screen;
    QByteArray m_logo;
    // Seconds into the current segment; seconds of the run.
    int m_segSeconds = 0;
    int m_runSeconds = 0;
};

// Default pictures: colour bars with a grey ramp (screen), a diagonal ramp (logo).
// Neither holds the byte run 03 0D 0A, which would end a picture packet early.
QByteArray defaultScreenPicture();
QByteArray defaultLogoPicture();
