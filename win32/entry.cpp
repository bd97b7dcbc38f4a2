// Vortigrid: how control flows.
//
//   WinMain -> HostEntry: drop the program name from the command line
//     -> HostMain: common controls, instance, Windows 9x or not; then, inside the exception guard,
//        the first switch letter picks the mode:
//          /s        RunSaver(no parent): full screen until input, power or deactivation
//          /p, /l N  RunSaver(N): the preview child inside the settings dialog's window N
//          /c, none  RunConfiguration -> PrepareConfiguration: the windowed demonstration
//          /a        ChangePassword (Windows 9x family only)
//   Saver window messages: HostFrameProc -> SceneWindowProc -> HostDefaultProc -> DefWindowProcA.
//   WM_CREATE starts the scene (CreateRenderContext); its 5 ms timer calls FrameTimerProc ->
//   DrawFrame -> StepMotion, 1000 squares, SwapBuffers. WM_DESTROY posts the quit and releases it.
//   HostMain's result is the exit code: 0, or -1 for a refused switch or a handled exception.
#include "win32/startup.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { HostEntry(); }
