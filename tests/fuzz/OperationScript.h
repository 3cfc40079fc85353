#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

/** The byte encoding of a sequence of host operations, read front to back by the operations fuzzer and
    written by the corpus generator. Missing bytes read as zero, so every input is a valid script. */
namespace OperationScript
{
enum Operation : std::uint8_t
{
    prepare,          // rate (u32, 8000..384000), maximum block (u16, 0..8192), layout (u8)
    setParameter,     // index (u8), normalised value (u16 / 65535)
    processBlock,     // length (u16, 0..16384), channels (u8, 1..2), sample kind (u8), seed (u32)
    releaseResources,
    saveAndRestore,
    setParameterAsHost, // index (u8), normalised value as the bits of a float (u32): NaN, infinities, beyond 0..1
    numOperations
};

enum SampleKind : std::uint8_t
{
    unitNoise,        // uniform within -1..1
    loud,             // uniform within -1e6..1e6
    denormal,         // magnitudes below the smallest normal float
    silence,
    sprinkledNaN,     // unit noise with NaN samples
    sprinkledInfinity,
    numSampleKinds
};

class Reader
{
public:
    Reader (const std::uint8_t* d, std::size_t n) : data (d), size (n) {}

    bool atEnd() const { return pos >= size; }

    std::uint32_t read (int numBytes)
    {
        std::uint32_t value = 0;
        for (int i = 0; i < numBytes; ++i)
            value |= (std::uint32_t) (pos < size ? data[pos++] : 0) << (8 * i);
        return value;
    }

    std::uint32_t readInRange (int numBytes, std::uint32_t lowest, std::uint32_t highest)
    {
        return lowest + read (numBytes) % (highest - lowest + 1);
    }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;
};

class Writer
{
public:
    Writer& op (Operation o) { return put (o, 1); }
    Writer& put (std::uint32_t value, int numBytes)
    {
        for (int i = 0; i < numBytes; ++i)
            bytes.push_back ((std::uint8_t) (value >> (8 * i)));
        return *this;
    }

    std::vector<std::uint8_t> bytes;
};
} // namespace OperationScript
