// Vortigrid for Windows: how control flows.
//
//   WinMain: the x87 set to double precision before anything is computed (double_precision.h)
//   -> HostEntry (startup.cpp): drop the program name from the command line
//     -> HostMain: common controls, instance, Windows 9x or not; then, inside the exception guard
//        (guard.cpp), the first switch letter picks the mode:
//          /s        RunSaver(no parent) (saver_window.cpp): full screen until input, power or
//                    deactivation
//          /p, /l N  RunSaver(N): the preview child inside the settings dialog's window N
//          /c, none  RunConfiguration -> PrepareConfiguration (demonstration.cpp): the windowed
//                    demonstration
//          /a        ChangePassword (password.cpp; Windows 9x family only)
//   Saver window messages (window_chain.h): HostFrameProc (frame_proc.cpp) -> SceneWindowProc
//   (scene_window.cpp) -> HostDefaultProc (frame_proc.cpp) -> DefWindowProcA.
//   WM_CREATE starts the scene: CreateRenderContext (render_context.cpp) fills RenderTarget and the
//   window's DrawingSurface, PrepareScene (gl/lattice.cpp); its 5 ms timer calls FrameTimerProc ->
//   DrawFrame -> NextLatticeFrame -> StepMotion (core/), 1000 squares, the surface's present:
//   SwapBuffers(renderTarget.deviceContext). WM_DESTROY posts the quit and releases it.
//   HostMain's result is the exit code: 0, or -1 for a refused switch or a handled exception.
#include "win32/double_precision.h"
#include "win32/startup.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    UseDoublePrecision();
    HostEntry();
}
