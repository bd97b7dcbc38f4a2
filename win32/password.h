// The Windows 9x family's screen-saver password: the verifier that is asked before closing, the
// system's "a saver runs" flag, and the change-password mode. Elsewhere these do nothing.
#pragma once

#include "win32/platform.h"

void SetSaverRunningFlag(bool flag);
void LoadPasswordVerifier();
void UnloadPasswordVerifier();
void ChangePassword(HWND owner);

// Loads a system component from the system directory by full path, never by bare name, so that
// a file of the same name planted beside the program or in the current directory is not run.
HMODULE LoadSystemLibrary(const char* fileName);
