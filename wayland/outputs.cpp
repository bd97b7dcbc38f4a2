// The outputs: each bound as it is announced, described (mode, scale, name), covered once it is
// ready, and taken away with its surface when it goes.
#include "wayland/outputs.h"

#include <wayland-client.h>

#include <algorithm>
#include <memory>

#include "wayland/loop.h"
#include "wayland/surfaces.h"
#include "xdg-output-client-protocol.h"

namespace {

// Nothing here uses the geometry, but libwayland aborts on an event whose listener entry is null,
// so even ignored events need a function.
void OnOutputGeometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                      std::int32_t, const char*, const char*, std::int32_t) {}

void OnOutputMode(void* data, wl_output*, std::uint32_t flags, std::int32_t width,
                  std::int32_t height, std::int32_t) {
    auto& output = *static_cast<Output*>(data);
    // A compositor may also list modes that are not in use; only the current one sets the size.
    if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
    output.modeWidth = width;
    output.modeHeight = height;
}

// Ends a batch of output events, so mode and scale are acted on together here and not as each
// arrives.
void OnOutputDone(void* data, wl_output*) {
    auto& output = *static_cast<Output*>(data);
    output.done = true;
    // A surface already configured is sized again, since the mode or scale may have changed under
    // it.
    if (output.surface && output.surface->configured) ApplySize(*output.surface);
    CoverIfReady(output);
}

void OnOutputScale(void* data, wl_output*, std::int32_t factor) {
    static_cast<Output*>(data)->scale = factor;
}

void OnOutputName(void* data, wl_output*, const char* name) {
    static_cast<Output*>(data)->name = name;
}

void OnOutputDescription(void*, wl_output*, const char*) {}

const wl_output_listener kOutputListener = {OnOutputGeometry, OnOutputMode, OnOutputDone,
                                            OnOutputScale,    OnOutputName, OnOutputDescription};

void OnXdgOutputPosition(void*, zxdg_output_v1*, std::int32_t, std::int32_t) {}
void OnXdgOutputSize(void*, zxdg_output_v1*, std::int32_t, std::int32_t) {}
void OnXdgOutputDone(void*, zxdg_output_v1*) {}

void OnXdgOutputName(void* data, zxdg_output_v1*, const char* name) {
    auto& output = *static_cast<Output*>(data);
    // wl_output's own name (version 4) is the compositor's first word on it.
    if (output.name.empty()) output.name = name;
    // This name can come after wl_output's done, so covering is tried again now that it is known.
    CoverIfReady(output);
}

void OnXdgOutputDescription(void*, zxdg_output_v1*, const char*) {}

const zxdg_output_v1_listener kXdgOutputListener = {
    OnXdgOutputPosition, OnXdgOutputSize, OnXdgOutputDone, OnXdgOutputName, OnXdgOutputDescription};

}  // namespace

// Called both when an output is added and when the manager is bound, because globals come in any
// order; the first check keeps it to one xdg-output each.
void NameThroughXdgOutput(Output& output) {
    if (output.xdgOutput || !saver.xdgOutputManager || output.version >= 4) return;
    output.xdgOutput = zxdg_output_manager_v1_get_xdg_output(saver.xdgOutputManager, output.output);
    zxdg_output_v1_add_listener(output.xdgOutput, &kXdgOutputListener, &output);
}

void AddOutput(std::uint32_t name, std::uint32_t version) {
    auto output = std::make_unique<Output>();
    output->globalName = name;
    // The listener has handlers up to version 4, so a compositor offering 5 is bound at 4, and one
    // offering 2 at 2.
    output->version = std::min<std::uint32_t>(version, 4);
    output->output = static_cast<wl_output*>(
        wl_registry_bind(saver.registry, name, &wl_output_interface, output->version));
    // The listener keeps the record's raw address, which stays valid when the unique_ptr moves
    // into the list.
    wl_output_add_listener(output->output, &kOutputListener, output.get());
    NameThroughXdgOutput(*output);
    saver.outputs.push_back(std::move(output));
}

void RemoveOutput(Output* output) {
    // Compared now, because remove_if below frees the record and its name.
    const bool named =
        !saver.options.onlyOutput.empty() && output->name == saver.options.onlyOutput;
    DestroySurface(output->surface);
    if (output->xdgOutput) zxdg_output_v1_destroy(output->xdgOutput);
    // The release request exists from version 3; for an older output only the client's proxy can
    // be destroyed.
    if (output->version >= 3)
        wl_output_release(output->output);
    else
        wl_output_destroy(output->output);
    saver.outputs.remove_if(
        [output](const std::unique_ptr<Output>& p) { return p.get() == output; });
    // The one output asked for has gone: nothing is left to show.
    if (named) QuitSaver(0);
}
