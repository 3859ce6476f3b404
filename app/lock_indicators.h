#pragma once

// The status bar's CAP, NUM and SCRL fields. They follow the keyboard's lock state as GDK keeps
// it from the X server's own notices: nothing is asked of the server, and nothing runs while the
// state stays as it is (polling it cost a blocking round trip to the server twice a second).

class wxStatusBar;

class CLockIndicators {
public:
    // Shows the present state in fields 1 to 3 of the bar and follows its changes.
    explicit CLockIndicators(wxStatusBar* status);
    ~CLockIndicators();
    CLockIndicators(const CLockIndicators&) = delete;
    CLockIndicators& operator=(const CLockIndicators&) = delete;

    void Update();

private:
    wxStatusBar* m_status;
    void* m_keymap = nullptr; // GdkKeymap, the display's
    unsigned long m_handler = 0;
};
