// How a pass-through command becomes a GL call. The handler of each opcode is
// instantiated from the GL prototype itself: GlPrototype<&glName> deduces the
// parameter list (stdcall included on x86), lays out the argument words and
// decodes each word by its parameter's type. Only the commands that do more
// than "decode, call, keep the result" are written by hand
// (passthrough_special.cpp, passthrough_kept_arrays.cpp).
#pragma once
#include <array>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>
#include "commands/command_view.h"
#include "commands/passthrough.h"
#include "commands/passthrough_kept_arrays.h"
#include "common/be.h"
#include "common/gl.h"

// A pointer argument as GL will get it.
struct PointerArgument {
  void* host;   // what GL is handed (null for address 0, or a kept pointer that does not resolve)
  bool usable;  // false: GL would reach memory the guest does not back; skip the call
};

// Every pointer argument of a pass-through command is resolved here, and only
// here: the command's extent rule for that word (passthrough_extents.h) says
// how many bytes GL reads or writes behind it, and that whole stretch must be
// backed and contiguous. Address 0 is usable where GL reads nothing through
// it (an empty extent, an image defined without data, a pointer GL only
// keeps). Defined in passthrough_extents.cpp.
PointerArgument resolve_pointer_argument(const CommandView& command, uint32_t word_index);

// One argument word (two for a double) in host order, converted to the
// parameter's type: integers keep their low bits (GLshort, GLbyte, GLubyte,
// GLboolean: the low 16 or 8 bits), floats and doubles are taken bit for bit.
// A pointer that is not usable clears `usable`.
template <typename T>
inline T decode_argument(const CommandView& command, uint32_t word_index, bool& usable) {
  if constexpr (std::is_pointer_v<T>) {
    PointerArgument pointer = resolve_pointer_argument(command, word_index);
    usable = usable && pointer.usable;
    return static_cast<T>(pointer.host);
  } else if constexpr (std::is_same_v<T, GLdouble>) {
    return words_to_f64(command.word(word_index), command.word(word_index + 1));
  } else if constexpr (std::is_same_v<T, GLfloat>) {
    return bits_to_f32(command.word(word_index));
  } else {
    static_assert(std::is_integral_v<T> && sizeof(T) <= 4, "a GL 1.1 parameter type");
    return static_cast<T>(command.word(word_index));
  }
}

// The first argument word of each parameter in order, then the command's
// word count: every parameter takes one word, a double two.
template <typename... A>
constexpr std::array<uint32_t, sizeof...(A) + 1> argument_words() {
  std::array<uint32_t, sizeof...(A) + 1> words{};
  constexpr bool is_double[] = {std::is_same_v<A, GLdouble>..., false};
  uint32_t next = 1;
  for (size_t i = 0; i < sizeof...(A); ++i) {
    words[i] = next;
    next += is_double[i] ? 2 : 1;
  }
  words[sizeof...(A)] = next;
  return words;
}

// Bytes of one value behind a pointer parameter (1 for untyped data, 0 for
// a parameter that is no pointer).
template <typename T>
constexpr uint32_t pointee_bytes() {
  if constexpr (!std::is_pointer_v<T>) {
    return 0;
  } else {
    using P = std::remove_cv_t<std::remove_pointer_t<T>>;
    if constexpr (std::is_void_v<P>) return 1;
    else return uint32_t(sizeof(P));
  }
}

template <auto Fn>
struct GlPrototype;

template <typename R, typename... A, R(APIENTRY* Fn)(A...)>
struct GlPrototype<Fn> {
  static constexpr uint32_t parameter_count = sizeof...(A);
  static constexpr std::array<uint32_t, sizeof...(A) + 1> words = argument_words<A...>();
  static constexpr uint32_t word_count = words[sizeof...(A)];
  static constexpr std::array<uint32_t, sizeof...(A) + 1> value_bytes = {pointee_bytes<A>()..., 0};
  static constexpr uint32_t pointer_count = (0u + ... + (std::is_pointer_v<A> ? 1u : 0u));

  // True when `word_index` is the word of a pointer parameter.
  static constexpr bool is_pointer_word(uint32_t word_index) {
    constexpr bool is_pointer[] = {std::is_pointer_v<A>..., false};
    for (size_t i = 0; i < sizeof...(A); ++i)
      if (words[i] == word_index) return is_pointer[i];
    return false;
  }

  // Decodes the arguments, calls GL and keeps a result where GL gives one.
  // A pointer argument that is not usable skips the call.
  static void call(const CommandView& command, uint32_t* result) {
    call(command, result, std::index_sequence_for<A...>());
  }

 private:
  template <size_t... I>
  static void call([[maybe_unused]] const CommandView& command, uint32_t* result, std::index_sequence<I...>) {
    bool usable = true;
    // Braced initialisation: the words are decoded in parameter order.
    [[maybe_unused]] std::tuple<A...> args{decode_argument<A>(command, words[I], usable)...};
    if (!usable) return;
    if constexpr (std::is_void_v<R>) {
      std::apply(Fn, args);
    } else {
      static_assert(std::is_integral_v<R>, "kept results are GL integers and booleans");
      *result = static_cast<uint32_t>(std::apply(Fn, args));
    }
  }
};

// The ordinary handler.
template <auto Fn>
bool pass_through(const CommandView& command, uint32_t* result) {
  GlPrototype<Fn>::call(command, result);
  return true;
}

constexpr uint32_t slot_bit(RecordedPointer slot) { return 1u << slot; }

// Array pointers that GL keeps and reads at later draws (passthrough_kept_arrays.cpp).
constexpr uint32_t kArraySlots = slot_bit(kVertexArrayPointer) | slot_bit(kNormalArrayPointer) |
                                 slot_bit(kColorArrayPointer) | slot_bit(kIndexArrayPointer) |
                                 slot_bit(kTexCoordArrayPointer) | slot_bit(kEdgeFlagArrayPointer);
// glInterleavedArrays sets all four of these whatever its format says.
constexpr uint32_t kInterleavedSlots = slot_bit(kVertexArrayPointer) | slot_bit(kNormalArrayPointer) |
                                       slot_bit(kColorArrayPointer) | slot_bit(kTexCoordArrayPointer);
// After a command that set an array pointer: remembers the guest address
// behind the host pointer GL now keeps (for glInterleavedArrays, behind each
// pointer GL derived from it) and notes that GL's array state changed.
void note_array_pointer(uint32_t address, const void* host, bool interleaved);

// The pointer-setting commands: the address word goes into the slots that
// SlotMask names (bit n: slot n of recorded_pointers), 0 included, before
// the call. An array pointer is remembered with its guest address so that
// the draws can bound what GL reads behind it.
template <auto Fn, uint32_t AddressWord, uint32_t SlotMask>
bool record_and_pass_through(const CommandView& command, uint32_t* result) {
  static_assert(GlPrototype<Fn>::is_pointer_word(AddressWord), "the address word is a pointer");
  uint32_t address = command.word(AddressWord);
  for (uint32_t slot = 0; slot < kRecordedPointerCount; ++slot)
    if (SlotMask & (1u << slot)) recorded_pointers[slot] = address;
  pass_through<Fn>(command, result);
  if constexpr ((SlotMask & kArraySlots) != 0) {
    PointerArgument pointer = resolve_pointer_argument(command, AddressWord);
    note_array_pointer(address, pointer.host, SlotMask == kInterleavedSlots);
  }
  return true;
}

// Written by hand (passthrough_special.cpp).
bool get_string_handler(const CommandView& command, uint32_t* result);
bool get_pointerv_handler(const CommandView& command, uint32_t* result);
bool draw_buffer_handler(const CommandView& command, uint32_t* result);
bool read_buffer_handler(const CommandView& command, uint32_t* result);
// glFeedbackBuffer and glSelectBuffer record their address as the
// pointer-setting commands do.
bool feedback_buffer_handler(const CommandView& command, uint32_t* result);
bool select_buffer_handler(const CommandView& command, uint32_t* result);

// The client-array commands (passthrough_kept_arrays.cpp): the draws check every
// enabled array against what the guest backs; commands that change GL's
// array state say so; commands after which glArrayElement may run between
// glBegin and glEnd (where GL cannot be asked) look at the arrays first.
bool draw_arrays_handler(const CommandView& command, uint32_t* result);
bool draw_elements_handler(const CommandView& command, uint32_t* result);
bool array_element_handler(const CommandView& command, uint32_t* result);

template <auto Fn>
bool changes_client_arrays(const CommandView& command, uint32_t* result) {
  pass_through<Fn>(command, result);
  client_arrays_changed();
  return true;
}

template <auto Fn>
bool may_begin_vertices(const CommandView& command, uint32_t* result) {
  look_at_client_arrays();
  return pass_through<Fn>(command, result);
}
