#pragma once
// "기타설정": the language of the controller's display, the controller's
// user password and its three user information lines.
//
// Departures from the frame: the information lines are read (request 4) at
// loading and written as texts (request 103); the password is written digit
// by digit as character codes (request 150 over parameters 253 to 256), and
// only when the entry differs from what the box showed, after the parameters
// were read: never "0000" over a password the window has not seen.

#include "SysEditorFrame.h"

#include <array>

class frmQZ415SYS_ETC : public SysEditorFrame {
    Q_OBJECT
public:
    static constexpr int FirstInfoText = 9;
    static constexpr int TextBytes = 29;

    explicit frmQZ415SYS_ETC(const SysEditorContext& context, QWidget* parent = nullptr);

    void ShowEtcSettings() { redraw(); }

    OptionButtons* btnLanguage = nullptr;
    MyText* txtUserPass = nullptr;
    std::array<MyText*, 3> txtUserInfo{};

protected:
    void setUp() override;
    void drawOwn() override;

private:
    void txtUserInfo_Check(int k);
    void txtUserInfo_Commit(int k, const QString& text);
    void txtUserPass_Commit(const QString& text);
    // The four digits the store holds; empty when parameters 253 to 256 do
    // not hold digit codes (not read yet).
    QString storedPassword() const;

    // The password the box showed at the last redraw or wrote last: the
    // password write fires no refresh, so the controller may hold another.
    bool m_passwordTyped = false; // the user typed into the box since its last commit
};
