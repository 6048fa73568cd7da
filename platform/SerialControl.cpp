/*
 * Wraps one QSerialPort, a child of this object, behind the members the windows use. The port is
 * kept as the name the user gave and a number, and is turned into a device path only when it
 * opens. Opening checks the name, then the settings text, then opens the device and applies the
 * line settings, and records every failure as a number and a description. Errors on an open port
 * are tested with a terminal request; a lost port is closed by a queued call, which then raises
 * PortLost. Each readyRead is passed on as OnComm while the threshold is above 0.
 */
#include "SerialControl.h"

#include <QFile>
#include <QFileInfo>
#include <QSerialPort>
#include <QStringList>

#include <cerrno>
#include <termios.h>
#include <unistd.h>

SerialControl::SerialControl(QObject* parent) : QObject(parent), m_port(new QSerialPort(this))
{
    connect(m_port, &QSerialPort::readyRead, this, &SerialControl::notifyReceived);
    // errorOccurred passes the enum; the lambda hands it to onPortError as an int.
    connect(m_port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) { onPortError(e); });
}

SerialControl::~SerialControl()
{
    if (m_port->isOpen())
        m_port->close();
}

void SerialControl::setCommPort(int number)
{
    m_number = number;
    // The number is not checked here: "COM0" gives an empty device path, so opening then fails
    // with ErrInvalidPort.
    m_name = QStringLiteral("COM%1").arg(number);
}

void SerialControl::setPortName(const QString& text)
{
    // Blanks around the name do not count, nor the case of "COM".
    m_name = text.trimmed();
    const QString path = devicePathFor(m_name);
    // The number is kept only when the name maps to a device: "COM3" gives 3, "/dev/ttyUSB0" gives
    // 0, and so does "COM999", which devicePathFor refuses.
    if (m_name.startsWith(QLatin1String("COM"), Qt::CaseInsensitive) && !path.isEmpty())
        m_number = m_name.mid(3).toInt();
    else
        m_number = 0;
}

QString SerialControl::devicePath() const { return devicePathFor(m_name); }

QString SerialControl::devicePathFor(const QString& portText)
{
    const QString t = portText.trimmed();
    if (t.startsWith(QLatin1Char('/')))
        return t;
    if (t.startsWith(QLatin1String("COM"), Qt::CaseInsensitive)) {
        bool ok = false;
        const int n = t.mid(3).toInt(&ok);
        // Only COM1 to COM256 map: "COM1" gives /dev/ttyS0 and "com256" gives /dev/ttyS255;
        // "COM0", "COM257" and "COMx" give an empty path.
        if (ok && n >= 1 && n <= 256)
            return QStringLiteral("/dev/ttyS%1").arg(n - 1);
    }
    return {};
}

bool SerialControl::parseSettings(const QString& text, LineSettings* out)
{
    // Needs exactly four comma-separated parts: "9600,n,8,1.5" gives baud 9600, parity 'N'
    // (uppercased), 8 data bits and stopBits 3.
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return false;
    LineSettings s;
    bool ok = false;
    s.baud = parts[0].trimmed().toInt(&ok);
    if (!ok || s.baud <= 0)
        return false;
    const QString p = parts[1].trimmed().toUpper();
    // The parity must be a single letter from N, E, O, M or S.
    if (p.size() != 1 || !QStringLiteral("NEOMS").contains(p))
        return false;
    s.parity = p.at(0).toLatin1();
    s.dataBits = parts[2].trimmed().toInt(&ok);
    if (!ok || s.dataBits < 5 || s.dataBits > 8)
        return false;
    const QString stop = parts[3].trimmed();
    if (stop == QLatin1String("1"))
        s.stopBits = 1;
    else if (stop == QLatin1String("2"))
        s.stopBits = 2;
    else if (stop == QLatin1String("1.5"))
        s.stopBits = 3;
    else
        return false;
    // out is written only on success and may be null, which makes the call a pure check.
    if (out)
        *out = s;
    return true;
}

void SerialControl::setError(int number, const QString& description)
{
    m_errNumber = number;
    m_errDescription = description;
}

bool SerialControl::setPortOpen(bool open)
{
    // Each call clears the last error and any pending loss, so a closeLostPort already queued
    // finds no flag and does nothing.
    setError(NoError, {});
    m_lostPending = false;
    if (!open) {
        if (m_port->isOpen())
            m_port->close();
        return true;
    }
    if (m_port->isOpen()) {
        setError(ErrPortOpen, QStringLiteral("Port already open"));
        return false;
    }
    // The checks run in a fixed order: the name first, then the settings. A bad name with bad
    // settings therefore reports 8002, not 8015.
    const QString path = devicePath();
    if (path.isEmpty()) {
        setError(ErrInvalidPort, QStringLiteral("Invalid port number"));
        return false;
    }
    LineSettings ls;
    if (!parseSettings(m_settings, &ls)) {
        setError(ErrSettings, QStringLiteral("Could not set comm state: invalid settings \"%1\"").arg(m_settings));
        return false;
    }
    m_port->setPortName(path);
    if (!m_port->open(QIODevice::ReadWrite)) {
        const auto err = m_port->error();
        const QString what = m_port->errorString();
        // A device file that does not exist counts as an invalid port, whatever error Qt gives.
        if (err == QSerialPort::DeviceNotFoundError || !QFileInfo::exists(path)) {
            setError(ErrInvalidPort, QStringLiteral("Invalid port number (%1: %2)").arg(path, what));
        } else if (err == QSerialPort::PermissionError) {
            // Busy and forbidden both come back as a permission error: the file's
            // access rights tell them apart.
            const QByteArray native = QFile::encodeName(path);
            // If the user has no read and write rights, the open failed for lack of access (8010).
            // Otherwise the file is usable and the port is taken to be busy (8005).
            if (::access(native.constData(), R_OK | W_OK) != 0 && (errno == EACCES || errno == EPERM))
                setError(ErrNoAccess, QStringLiteral("Permission denied (%1)").arg(path));
            else
                setError(ErrPortOpen, QStringLiteral("Port already open (%1: %2)").arg(path, what));
        } else if (err == QSerialPort::OpenError) {
            setError(ErrPortOpen, QStringLiteral("Port already open (%1)").arg(path));
        } else {
            setError(ErrInvalidPort, QStringLiteral("Invalid port number (%1: %2)").arg(path, what));
        }
        // Clears the port's error so that the next open or errorOccurred starts clean.
        m_port->clearError();
        return false;
    }
    // The && chain stops at the first setter that fails. The data-bit count is cast directly
    // because QSerialPort's Data5 to Data8 equal 5 to 8.
    bool set = m_port->setBaudRate(ls.baud);
    set = set && m_port->setDataBits(static_cast<QSerialPort::DataBits>(ls.dataBits));
    QSerialPort::Parity parity = QSerialPort::NoParity;
    switch (ls.parity) {
    case 'E': parity = QSerialPort::EvenParity; break;
    case 'O': parity = QSerialPort::OddParity; break;
    case 'M': parity = QSerialPort::MarkParity; break;
    case 'S': parity = QSerialPort::SpaceParity; break;
    default: break;
    }
    set = set && m_port->setParity(parity);
    set = set && m_port->setStopBits(ls.stopBits == 2   ? QSerialPort::TwoStop
                                     : ls.stopBits == 3 ? QSerialPort::OneAndHalfStop
                                                        : QSerialPort::OneStop);
    set = set && m_port->setFlowControl(m_flow == FlowHardware   ? QSerialPort::HardwareControl
                                        : m_flow == FlowSoftware ? QSerialPort::SoftwareControl
                                                                 : QSerialPort::NoFlowControl);
    // The port is closed again, so a failed setting never leaves it open.
    if (!set) {
        setError(ErrSettings, QStringLiteral("Could not set comm state (%1)").arg(m_port->errorString()));
        m_port->close();
        m_port->clearError();
        return false;
    }
    return true;
}

void SerialControl::onPortError(int error)
{
    // Errors are ignored once a loss is queued, or when the port is already closed, which includes
    // errors raised while it closes.
    if (m_lostPending || !m_port->isOpen())
        return;
    if (error != QSerialPort::ResourceError && error != QSerialPort::ReadError && error != QSerialPort::WriteError)
        return;
    // A hung-up line reads as end of file without end, and QSerialPort reports
    // that as a read error with a stale reason; a full output buffer (EAGAIN)
    // comes as a resource error. The line is gone only when the device no
    // longer answers a terminal request either.
    termios tio{};
    // If the device still answers, the error was passing and the port stays open.
    if (::tcgetattr(int(m_port->handle()), &tio) == 0)
        return;
    const QString reason = qt_error_string(errno);
    const QString path = devicePath();
    // "COM1" on /dev/ttyS0 gives "COM1, /dev/ttyS0"; a name that is already the path is given
    // once.
    const QString where = m_name == path ? path : m_name + QStringLiteral(", ") + path;
    setError(ErrPortLost, QStringLiteral("Port lost (%1: %2)").arg(where, reason));
    // Closed from the event loop, outside QSerialPort's notifier handler.
    m_lostPending = true;
    QMetaObject::invokeMethod(this, &SerialControl::closeLostPort, Qt::QueuedConnection);
}

void SerialControl::closeLostPort()
{
    // setPortOpen may have run since the call was queued and cleared the flag. A port found closed
    // clears the flag without a signal, so PortLost comes at most once per loss.
    if (!m_lostPending)
        return;
    m_lostPending = false;
    if (!m_port->isOpen())
        return;
    m_port->close();
    m_port->clearError();
    emit PortLost();
}

bool SerialControl::PortOpen() const { return m_port->isOpen(); }

int SerialControl::InBufferCount() const { return m_port->isOpen() ? int(m_port->bytesAvailable()) : 0; }

void SerialControl::clearInBuffer()
{
    if (m_port->isOpen()) {
        // Also reads out what QSerialPort has already buffered, so no old byte stays waiting.
        m_port->clear(QSerialPort::Input);
        m_port->readAll();
    }
}

void SerialControl::clearOutBuffer()
{
    if (m_port->isOpen())
        m_port->clear(QSerialPort::Output);
}

void SerialControl::Output(const QByteArray& bytes)
{
    if (m_port->isOpen())
        m_port->write(bytes);
}

QByteArray SerialControl::Input() { return m_port->isOpen() ? m_port->readAll() : QByteArray(); }

void SerialControl::notifyReceived()
{
    // Fires on every readyRead while RThreshold is above 0.
    if (m_rThreshold > 0)
        emit OnComm(ComEvReceive);
}
