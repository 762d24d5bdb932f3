// One fuzz target: a function that hands the fuzzer's bytes to one parser
// through its ordinary entry point. The same source builds two ways: with
// VELDRANE_LIBFUZZER as the entry point of a libFuzzer program, and otherwise
// as a named function in the table the corpus replay test walks.
//
//   VELDRANE_FUZZ_TARGET(sense_data) { ...; return 0; }
//
// The name is also the folder of the target's corpus under fuzz/corpus/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>

namespace veldrane::fuzz {

using TargetFunction = int (*)(const uint8_t* data, std::size_t size);

// Every target linked into the program, by name.
inline std::map<std::string, TargetFunction>& Targets()
{
    static std::map<std::string, TargetFunction> targets;
    return targets;
}

inline bool Register(const char* name, TargetFunction function)
{
    Targets()[name] = function;
    return true;
}

// Reads every byte of a view a parser handed back, so that a view reaching
// past the input is a fault the sanitizers see.
inline void ReadEvery(std::span<const uint8_t> bytes)
{
    volatile uint8_t sink = 0;
    for (uint8_t byte : bytes) sink = static_cast<uint8_t>(sink ^ byte);
}

} // namespace veldrane::fuzz

#if defined(VELDRANE_LIBFUZZER)
#define VELDRANE_FUZZ_TARGET(name) extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
#else
#define VELDRANE_FUZZ_TARGET(name)                                                                                 \
    static int FuzzTarget_##name(const uint8_t* data, std::size_t size);                                           \
    [[maybe_unused]] static const bool kRegistered_##name = ::veldrane::fuzz::Register(#name, &FuzzTarget_##name); \
    static int FuzzTarget_##name(const uint8_t* data, std::size_t size)
#endif
