#pragma once
// Serial port control: the members the windows use, over QSerialPort.
//
// The port is named either by a number (CommPort n = "COMn", /dev/ttyS(n-1))
// or by an absolute device path (/dev/ttyUSB0, a pseudo-terminal, ...).
// Settings is "baud,parity,data,stop" as in "115200,N,8,1". Received bytes
// raise OnComm(ComEvReceive) while RThreshold is above 0. Open failures are
// told apart by their error numbers:
//   8002 the port does not exist (or its number/path is invalid),
//   8005 the port is already open (by this control, another control or another program),
//   8010 the port exists but this user may not open it,
//   8015 the settings text cannot be put into the port.
// A port that goes away while open (an adapter pulled out, the other end of a
// pseudo-terminal closed) is closed at once, and PortLost is raised with
// 8020 and the reason in lastErrorNumber()/lastErrorDescription().
// The I/O members are virtual so that a test can put a scripted port in its place.

#include <QByteArray>
#include <QObject>
#include <QString>

class QSerialPort;

class SerialControl : public QObject {
    Q_OBJECT
public:
    enum CommEvent { ComEvReceive = 2 };
    enum ErrorNumber {
        NoError = 0,
        ErrInvalidPort = 8002,
        ErrPortOpen = 8005,
        ErrNoAccess = 8010,
        ErrSettings = 8015,
        ErrPortLost = 8020,
    };

    explicit SerialControl(QObject* parent = nullptr);
    ~SerialControl() override;

    // Port by number: "COMn" means /dev/ttyS(n-1).
    void setCommPort(int number);
    int CommPort() const { return m_number; }
    // Port by the text a settings file or the port dialog holds: "COMn" ("COM"
    // in any case) or an absolute device path, blanks around it left out. Any
    // other text names no port (open fails with 8002).
    void setPortName(const QString& text);
    // The port as the user named it ("COM3" or the path).
    QString portName() const { return m_name; }
    // The device file that will be opened ("" when the name is not usable).
    QString devicePath() const;
    static QString devicePathFor(const QString& portText);

    // Flow control put into the port when it opens (none unless set).
    enum FlowControl { FlowNone, FlowHardware, FlowSoftware };
    void setFlowControl(FlowControl flow) { m_flow = flow; }
    FlowControl flowControl() const { return m_flow; }

    // "baud,parity,data,stop"; checked when the port opens.
    void setSettings(const QString& settings) { m_settings = settings; }
    QString Settings() const { return m_settings; }

    // Opens (true) or closes (false) the port; false when it fails, with the
    // failure in lastErrorNumber()/lastErrorDescription().
    virtual bool setPortOpen(bool open);
    virtual bool PortOpen() const;

    // Bytes waiting to be read; setting it to 0 discards them.
    virtual int InBufferCount() const;
    virtual void clearInBuffer();
    // Discards bytes written but not yet sent.
    virtual void clearOutBuffer();

    // Received-byte threshold for OnComm; 0 switches the event off.
    void setRThreshold(int bytes) { m_rThreshold = bytes; }
    int RThreshold() const { return m_rThreshold; }

    // Writes the bytes in one write.
    virtual void Output(const QByteArray& bytes);
    // Takes every byte waiting.
    virtual QByteArray Input();

    int lastErrorNumber() const { return m_errNumber; }
    QString lastErrorDescription() const { return m_errDescription; }

    // Parses "baud,parity,data,stop"; false when any part is not usable.
    struct LineSettings {
        int baud = 9600;
        char parity = 'N';
        int dataBits = 8;
        int stopBits = 1; // 1, 2, or 3 for 1.5
    };
    static bool parseSettings(const QString& text, LineSettings* out);

signals:
    void OnComm(int event);
    // The open port went away and has been closed; raised once per loss.
    void PortLost();

protected:
    // For scripted ports: raise the receive event as the real port does.
    void notifyReceived();
    void setError(int number, const QString& description);

private:
    void onPortError(int error);
    void closeLostPort();

    QSerialPort* m_port;
    bool m_lostPending = false;
    int m_number = 1;
    QString m_name = QStringLiteral("COM1");
    QString m_settings = QStringLiteral("9600,N,8,1");
    int m_rThreshold = 0;
    FlowControl m_flow = FlowNone;
    int m_errNumber = 0;
    QString m_errDescription;
};
