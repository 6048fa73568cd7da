#pragma once
// Reply decoders: turn the one complete reply held in the receive buffer
// (STX at position 1, LF last) into cells of the parameter store, and note
// the history events of run state, sensor breaks and changed bits.
//
// A decoder reads the body by position; choosing the decoder that fits the
// reply is the caller's duty. A decoder never writes outside its grid: a
// target outside it, or a body of another size than the block, is logged to
// Err.LOG under the decoder's name and nothing is written.

#include <QString>
#include <QVector>

class DeviceList;
class HistoryWriter;
class ParameterStore;
class ReceiveBuffer;
struct LinkState;

class ReplyDecoders {
public:
    ReplyDecoders(ParameterStore& store, DeviceList& devices, LinkState& state, HistoryWriter& history,
                  QString programFolder);

    void Disp_RUP(const ReceiveBuffer& buf);
    void Disp_RTD(const ReceiveBuffer& buf, int row);
    void Disp_RRP(const ReceiveBuffer& buf, int i);
    void Disp_RCV(const ReceiveBuffer& buf, int i);
    void Disp_RPD(const ReceiveBuffer& buf, int p);
    void Disp_RPD_Reg(const ReceiveBuffer& buf, int p, int k);
    void Disp_RSD(const ReceiveBuffer& buf, int p, int s);
    void Disp_RSD_Reg(const ReceiveBuffer& buf, int p, int s, int k);

    void LogBitChanges(int i, const QString& name, int oldWord, int newWord);
    void LogAlarmChanges(int i, int oldWord, int newWord);
    // One history line for the device at list index i.
    void WriteHistory(int i, const QString& text);

private:
    // Words of the body from position f to the byte before ETX; false (logged)
    // when their number is not `expected`.
    bool words(const ReceiveBuffer& buf, int f, int expected, const char* proc, QVector<int>* out);
    void fail(const char* proc, const QString& what);

    ParameterStore& m_store;
    DeviceList& m_devices;
    LinkState& m_state;
    HistoryWriter& m_history;
    QString m_folder;
};
