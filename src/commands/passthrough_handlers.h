// How a pass-through command becomes a GL call. The handler of each opcode is
// instantiated from the GL prototype itself: GlPrototype<&glName> deduces the
// parameter list (stdcall included on x86), lays out the argument words and
// decodes each word by its parameter's type. Only the commands that do more
// than "decode, call, keep the result" are written by hand
// (passthrough_special.cpp).
#pragma once
#include <array>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>
#include "commands/command_view.h"
#include "commands/passthrough.h"
#include "common/be.h"
#include "common/gl.h"

// Every pointer argument of a pass-through command is resolved here, and only
// here: 0 is no pointer, anything else is what the resolver makes of it (null
// when not backed). Knowing the command (its opcode and every word are in the
// view) and the argument word, this is the one place to bound how much GL
// may touch behind the pointer.
inline void* resolve_pointer_argument(const CommandView& command, uint32_t word_index) {
  uint32_t address = command.word(word_index);
  return address ? command.resolve(address) : nullptr;
}

// One argument word (two for a double) in host order, converted to the
// parameter's type: integers keep their low bits (GLshort, GLbyte, GLubyte,
// GLboolean: the low 16 or 8 bits), floats and doubles are taken bit for bit.
template <typename T>
inline T decode_argument(const CommandView& command, uint32_t word_index) {
  if constexpr (std::is_pointer_v<T>) {
    return static_cast<T>(resolve_pointer_argument(command, word_index));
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

// What to do when a pointer argument is null (address 0 or not backed).
enum class NullPointers {
  // GL would read or write through it during the call: skip the call, the
  // command still succeeds. Handing GL a null vector, matrix or result
  // pointer would take the whole emulator down.
  kSkipCall,
  // GL accepts null here (a pointer that it only keeps, an image it may
  // define without data): pass it on.
  kPassOn,
};

template <typename T>
constexpr bool is_null_argument(T value) {
  if constexpr (std::is_pointer_v<T>) return value == nullptr;
  else return false;
}

template <auto Fn>
struct GlPrototype;

template <typename R, typename... A, R(APIENTRY* Fn)(A...)>
struct GlPrototype<Fn> {
  static constexpr std::array<uint32_t, sizeof...(A) + 1> words = argument_words<A...>();
  static constexpr uint32_t word_count = words[sizeof...(A)];

  // True when `word_index` is the word of a pointer parameter.
  static constexpr bool is_pointer_word(uint32_t word_index) {
    constexpr bool is_pointer[] = {std::is_pointer_v<A>..., false};
    for (size_t i = 0; i < sizeof...(A); ++i)
      if (words[i] == word_index) return is_pointer[i];
    return false;
  }

  // Decodes the arguments, calls GL and keeps a result where GL gives one.
  template <NullPointers Policy>
  static void call(const CommandView& command, uint32_t* result) {
    call<Policy>(command, result, std::index_sequence_for<A...>());
  }

 private:
  template <NullPointers Policy, size_t... I>
  static void call([[maybe_unused]] const CommandView& command, uint32_t* result, std::index_sequence<I...>) {
    [[maybe_unused]] std::tuple<A...> args{decode_argument<A>(command, words[I])...};
    if constexpr (Policy == NullPointers::kSkipCall && (std::is_pointer_v<A> || ...)) {
      if ((is_null_argument(std::get<I>(args)) || ...)) return;
    }
    if constexpr (std::is_void_v<R>) {
      std::apply(Fn, args);
    } else {
      static_assert(std::is_integral_v<R>, "kept results are GL integers and booleans");
      *result = static_cast<uint32_t>(std::apply(Fn, args));
    }
  }
};

// The ordinary handler.
template <auto Fn, NullPointers Policy = NullPointers::kSkipCall>
bool pass_through(const CommandView& command, uint32_t* result) {
  GlPrototype<Fn>::template call<Policy>(command, result);
  return true;
}

// The pointer-setting commands: the address word goes into the slots that
// SlotMask names (bit n: slot n of recorded_pointers), 0 included, before
// the call; GL keeps the pointer, so a null one is passed on.
template <auto Fn, uint32_t AddressWord, uint32_t SlotMask>
bool record_and_pass_through(const CommandView& command, uint32_t* result) {
  static_assert(GlPrototype<Fn>::is_pointer_word(AddressWord), "the address word is a pointer");
  uint32_t address = command.word(AddressWord);
  for (uint32_t slot = 0; slot < kRecordedPointerCount; ++slot)
    if (SlotMask & (1u << slot)) recorded_pointers[slot] = address;
  return pass_through<Fn, NullPointers::kPassOn>(command, result);
}

constexpr uint32_t slot_bit(RecordedPointer slot) { return 1u << slot; }

// Written by hand (passthrough_special.cpp).
bool get_string_handler(const CommandView& command, uint32_t* result);
bool get_pointerv_handler(const CommandView& command, uint32_t* result);
bool draw_buffer_handler(const CommandView& command, uint32_t* result);
bool read_buffer_handler(const CommandView& command, uint32_t* result);
bool bitmap_handler(const CommandView& command, uint32_t* result);
