#pragma once
// An open serial line that nobody answers: the port of a pseudo-terminal
// whose other end the test holds. An engine set to it takes what windows
// post (the port is open) and, never started by portOpened(), sends nothing:
// the posts stay waiting for the test to look at.

#include "SerialControl.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

class QuietLine {
public:
    QuietLine()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
            ADD_FAILURE() << "no pseudo-terminal";
            return;
        }
        port.setPortName(QString::fromLocal8Bit(::ptsname(m_master)));
        port.setSettings(QStringLiteral("115200,N,8,1"));
        EXPECT_TRUE(port.setPortOpen(true)) << port.lastErrorDescription().toStdString();
    }
    ~QuietLine()
    {
        if (port.PortOpen())
            port.setPortOpen(false);
        if (m_master >= 0)
            ::close(m_master);
    }
    QuietLine(const QuietLine&) = delete;
    QuietLine& operator=(const QuietLine&) = delete;

    SerialControl port;

private:
    int m_master = -1;
};
