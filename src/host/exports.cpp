// The entry points of context use: executing, freeing and moving.
#include "host/exports.h"
#include "commands/decoder.h"
#include "common/ticks.h"
#include "host/context.h"
#include "host/entry_guard.h"
#include "host/log.h"
#include "host/profile.h"
#include "host/settings.h"
#include "w3d/processor.h"
#include "w3d/renderer.h"

namespace {

// Reads word 1 as the context id, word 0 as the byte length and word 7 as the guest address of the
// command buffer. The answer is execute_command_buffer's own result; an unknown id, a failed
// activation or an unbacked buffer gives 0.
uint32_t execute_buffer(const HostArgs* args) {
  Context* context = find_context(args->word[1]);
  if (!context) return 0;
  if (!activate_context(context)) {
    log_activation_failure();
    return 0;
  }
  AddressResolver resolve = uni_resolve;
  // A picture whose fence has signalled is delivered before the buffer draws.
  if (context->offscreen) complete_read_back(context->target, resolve, false);
  // A negative trace_frame traces nothing; otherwise every buffer executed while frame_counter
  // equals it is traced, since the counter only moves on at a buffer swap.
  trace_current_buffer = trace_frame >= 0 && uint32_t(trace_frame) == context->frame_counter;

  // Taken before the range is resolved, so the measured ticks include the resolution as well as
  // the execution; no counter is read while profiling is off.
  int64_t start = context->profiling ? performance_counter() : 0;
  uint32_t length = args->word[0];
  // The whole buffer is one block: it must be backed and contiguous to its end.
  const void* buffer = resolve_range(resolve, args->word[7], length);
  // An unbacked buffer leaves every profile figure untouched.
  if (!buffer) return 0;
  uint32_t result = execute_command_buffer(buffer, length, resolve);
  // Lifetime totals and the open 300-frame window grow together; only the window figures are
  // cleared when a swap logs the window.
  if (context->profiling) {
    int64_t ticks = performance_counter() - start;
    context->total_execute_ticks += ticks;
    context->profile_execute_ticks += ticks;
    context->total_buffers += 1;
    context->profile_buffers += 1;
    context->total_bytes += length;
    context->profile_bytes += length;
  }
  return result;
}

// Word 0 is the context id. The lifetime line is logged only for a profiling context that executed
// at least one buffer. The answer is 0 whether or not the id was found.
uint32_t free_context(const HostArgs* args) {
  Context* context = find_context(args->word[0]);
  if (!context) return 0;
  if (context->profiling && context->total_buffers != 0)
    write_log_line(lifetime_profile_line(*context, performance_frequency()).c_str());
  // Erased before destroy_context frees the record, so no later lookup can find it.
  context_registry.erase(args->word[0]);
  destroy_context(context);
  return 0;
}

// Words 0 to 3 are x, y, width and height; word 4 is the context id. The window moves without a
// repaint for every context.
uint32_t move_window(const HostArgs* args) {
  Context* context = find_context(args->word[4]);
  if (!context) return 0;
  int32_t width = int32_t(args->word[2]);
  int32_t height = int32_t(args->word[3]);
  MoveWindow(context->window, int32_t(args->word[0]), int32_t(args->word[1]), width, height, FALSE);
  // An onscreen context, or an offscreen one whose target already has this size, needs no GL work.
  if (!context->offscreen || (width == context->target.width && height == context->target.height))
    return 0;
  // The window has already moved; only the target resize below is lost when activation fails.
  if (!activate_context(context)) {
    log_activation_failure();
    return 0;
  }
  // Batched vertices belong to the picture drawn at the old size.
  flush_batch();
  create_or_resize_offscreen_target(context->target, width, height, uni_resolve);
  return 0;
}

}  // namespace

extern "C" {

AddressResolver uni_resolve = nullptr;

int uni_init() { return 0; }

uint32_t vl_protocol_version() { return 9; }

uint32_t vl_execute(const HostArgs* args) {
  return guarded_entry("vl_execute", [args] { return execute_buffer(args); });
}

uint32_t vl_free_context(const HostArgs* args) {
  return guarded_entry("vl_free_context", [args] { return free_context(args); });
}

uint32_t vl_move_window(const HostArgs* args) {
  return guarded_entry("vl_move_window", [args] { return move_window(args); });
}

}  // extern "C"
