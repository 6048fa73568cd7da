#pragma once
// Shared state of the device link: the request slot that windows fill, the
// state of the step under way, and the values the decoders keep besides the
// grids. Windows post a request by setting the fields the step uses and then
// PendingCommand last; the engine takes it at its next send tick.

#include <QPointer>
#include <QString>
#include <QTimer>

#include <array>

struct LinkState {
    // Request slot (one slot, no queue).
    int PendingCommand = 0;      // a CommStepCode; 0 = none
    int PendingIndex = 0;        // first item, row or name number
    int PendingEndIndex = 0;     // last item or row of a range request
    std::array<quint8, 2> PendingData{0, 0}; // one-word write value, [0] high byte
    int PendingDeviceIndex = -1; // device-list index for the next send; -1 = the polled one
    int PatternNo = 0;
    int SegmentNo = 0;
    int PatternSegCount = 0;

    // The step under way.
    int CommStep = 0;
    std::array<quint8, 2> SendData{0, 0};
    int ParamIndex = 0;
    int PollDevIndex = 0;
    int CurrentDevice = 0; // device NUMBER that single-device requests address

    bool ParamsWritten = false;
    bool RefreshRequested = false;
    bool SettingsFormOpen = false;
    bool ReservationWaiting = false;
    // Refresh timer of the window that registered last; a closed window's
    // timer is gone and its firing has no effect.
    QPointer<QTimer> ActiveRefreshTimer;
    QString ActiveFormName;

    int DecimalPlaces = 0;
    std::array<bool, 300> PatternReceived{};
    std::array<bool, 300> NameReceived{};

    int RetryCount = 0;  // unanswered sends of the frame under way
    int ReplyWaitMs = 0; // wait before reading a reply
    QString ReplyCmd;    // command of the last complete reply
};
