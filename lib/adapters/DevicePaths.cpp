#include "adapters/DevicePaths.h"

namespace veldrane {

namespace {

// "\\.\" + name + the number in decimal (when given) + suffix, cut to fit
// text. Built by hand: a command opens one of these paths each time, and a
// formatted print costs more than the rest of the path lookup.
class PathWriter {
public:
    PathWriter(char* text, std::size_t size) : text_(text), size_(size) { Put("\\\\.\\"); }
    ~PathWriter()
    {
        if (size_ != 0) text_[at_] = 0;
    }
    PathWriter(const PathWriter&) = delete;
    PathWriter& operator=(const PathWriter&) = delete;

    PathWriter& Put(const char* piece)
    {
        for (; *piece != 0; ++piece) Put(*piece);
        return *this;
    }
    PathWriter& Put(char c)
    {
        if (at_ + 1 < size_) text_[at_++] = c;
        return *this;
    }
    PathWriter& Number(uint32_t number)
    {
        char digits[10];
        std::size_t count = 0;
        do {
            digits[count++] = static_cast<char>('0' + number % 10);
            number /= 10;
        } while (number != 0);
        while (count != 0) Put(digits[--count]);
        return *this;
    }

private:
    char* text_;
    std::size_t size_;
    std::size_t at_ = 0;
};

} // namespace

void PortPath(char* text, std::size_t size, uint32_t port) { PathWriter(text, size).Put("SCSI").Number(port).Put(':'); }

void PhysicalDrivePath(char* text, std::size_t size, uint32_t disk)
{
    PathWriter(text, size).Put("PhysicalDrive").Number(disk);
}

void ScannerPath(char* text, std::size_t size, uint32_t number)
{
    PathWriter(text, size).Put("Scanner").Number(number);
}

void TapePath(char* text, std::size_t size, uint32_t number) { PathWriter(text, size).Put("TAPE").Number(number); }

void VolumePath(char* text, std::size_t size, char letter) { PathWriter(text, size).Put(letter).Put(':'); }

void RaidDriverPath(char* text, std::size_t size, uint32_t index) { PathWriter(text, size).Put("ZQN").Number(index); }

} // namespace veldrane
