// CLauncherApp: the launcher's application object. It runs the main
// dialog modally; the program ends when the dialog closes.
#pragma once

class CLauncherApp
{
  public:
    // Always false: there is nothing to run after the dialog.
    bool InitInstance();
};

extern CLauncherApp theApp;
