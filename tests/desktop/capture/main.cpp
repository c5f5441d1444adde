// A picture of what a headless compositor shows, which no screenshot program here can take. It copies a part of the
// first output, "X Y WIDTH HEIGHT" in the output's pixels, and prints it as a binary PPM; the whole output without
// arguments. It ends with 1 when the compositor cannot be copied.
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "wlr-screencopy-unstable-v1.h"

namespace {

struct Globals {
  wl_shm* shm = nullptr;
  wl_output* output = nullptr;
  zwlr_screencopy_manager_v1* manager = nullptr;
};

void on_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
  auto& globals = *static_cast<Globals*>(data);
  if (std::strcmp(interface, wl_shm_interface.name) == 0) {
    globals.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (std::strcmp(interface, wl_output_interface.name) == 0 && !globals.output) {
    globals.output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 1));
  } else if (std::strcmp(interface, zwlr_screencopy_manager_v1_interface.name) == 0) {
    globals.manager = static_cast<zwlr_screencopy_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_screencopy_manager_v1_interface, 1));
  }
}

struct Copy {
  wl_shm* shm = nullptr;
  std::uint32_t format = 0, width = 0, height = 0, stride = 0, flags = 0;
  void* pixels = MAP_FAILED;
  std::size_t size = 0;
  enum class State { Waiting, Ready, Failed } state = State::Waiting;
};

void on_buffer(void* data, zwlr_screencopy_frame_v1* frame, std::uint32_t format, std::uint32_t width,
               std::uint32_t height, std::uint32_t stride) {
  auto& copy = *static_cast<Copy*>(data);
  copy.format = format;
  copy.width = width;
  copy.height = height;
  copy.stride = stride;
  copy.size = std::size_t{stride} * height;
  const int file = memfd_create("picture", MFD_CLOEXEC);
  if (file < 0 || ftruncate(file, static_cast<off_t>(copy.size)) != 0) {
    copy.state = Copy::State::Failed;
    return;
  }
  copy.pixels = mmap(nullptr, copy.size, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
  wl_shm_pool* pool = wl_shm_create_pool(copy.shm, file, static_cast<std::int32_t>(copy.size));
  wl_buffer* buffer =
      wl_shm_pool_create_buffer(pool, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height),
                                static_cast<std::int32_t>(stride), format);
  wl_shm_pool_destroy(pool);
  close(file);
  if (copy.pixels == MAP_FAILED) {
    copy.state = Copy::State::Failed;
    return;
  }
  zwlr_screencopy_frame_v1_copy(frame, buffer);
}

void on_flags(void* data, zwlr_screencopy_frame_v1*, std::uint32_t flags) { static_cast<Copy*>(data)->flags = flags; }

void on_ready(void* data, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t) {
  static_cast<Copy*>(data)->state = Copy::State::Ready;
}

void on_failed(void* data, zwlr_screencopy_frame_v1*) { static_cast<Copy*>(data)->state = Copy::State::Failed; }

/// The byte offsets of red, green and blue in a pixel, for the formats that a compositor offers for shared memory.
bool channels_of(std::uint32_t format, int (&offsets)[3]) {
  switch (format) {
    case WL_SHM_FORMAT_XRGB8888:
    case WL_SHM_FORMAT_ARGB8888: offsets[0] = 2, offsets[1] = 1, offsets[2] = 0; return true;
    case WL_SHM_FORMAT_XBGR8888:
    case WL_SHM_FORMAT_ABGR8888: offsets[0] = 0, offsets[1] = 1, offsets[2] = 2; return true;
    default: return false;
  }
}

}  // namespace

int main(int count, char** arguments) {
  if (count != 1 && count != 5) {
    std::fputs("usage: tq-desktop-capture [X Y WIDTH HEIGHT]\n", stderr);
    return 2;
  }
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return 1;
  Globals globals;
  static const wl_registry_listener registry_listener{.global = on_global, .global_remove = nullptr};
  wl_registry_add_listener(wl_display_get_registry(display), &registry_listener, &globals);
  wl_display_roundtrip(display);
  if (!globals.shm || !globals.output || !globals.manager) {
    std::fputs("the compositor offers no screen copy\n", stderr);
    return 1;
  }

  zwlr_screencopy_frame_v1* frame = nullptr;
  if (count == 5) {
    const auto number = [&](int index) { return std::stoi(arguments[index]); };
    frame = zwlr_screencopy_manager_v1_capture_output_region(globals.manager, 0, globals.output, number(1), number(2),
                                                             number(3), number(4));
  } else {
    frame = zwlr_screencopy_manager_v1_capture_output(globals.manager, 0, globals.output);
  }
  Copy copy{.shm = globals.shm};
  static const zwlr_screencopy_frame_v1_listener frame_listener{
      .buffer = on_buffer, .flags = on_flags, .ready = on_ready, .failed = on_failed};
  zwlr_screencopy_frame_v1_add_listener(frame, &frame_listener, &copy);
  while (copy.state == Copy::State::Waiting) {
    if (wl_display_dispatch(display) < 0) return 1;
  }
  int offsets[3];
  if (copy.state == Copy::State::Failed || !channels_of(copy.format, offsets)) {
    std::fprintf(stderr, "the copy failed (format %#x)\n", copy.format);
    return 1;
  }

  const bool upside_down = (copy.flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT) != 0;
  const auto* pixels = static_cast<const std::uint8_t*>(copy.pixels);
  std::vector<std::uint8_t> row(std::size_t{copy.width} * 3);
  std::printf("P6\n%u %u\n255\n", copy.width, copy.height);
  for (std::uint32_t y = 0; y < copy.height; ++y) {
    const std::uint8_t* source = pixels + std::size_t{upside_down ? copy.height - 1 - y : y} * copy.stride;
    for (std::uint32_t x = 0; x < copy.width; ++x) {
      for (int channel = 0; channel < 3; ++channel) row[x * 3 + channel] = source[x * 4 + offsets[channel]];
    }
    std::fwrite(row.data(), 1, row.size(), stdout);
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
