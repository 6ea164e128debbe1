// Picture decoding speed, in file bytes per second, beside a memcpy of the
// same file bytes measured in the same run ("vs_memcpy" is the decoder's
// speed divided by memcpy's). The shrinking of a raster to the size the view
// shows is measured in raster bytes beside a memcpy of the raster.

#include "platform/bmp_picture.h"
#include "platform/byte_order.h"
#include "platform/jpeg_picture.h"
#include "platform/raster.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

using namespace quillet;

constexpr int kSide = 512;

std::uint8_t Shade(int x, int y, int channel)
{
    return static_cast<std::uint8_t>((x * (channel + 1) + y * (3 - channel)) & 0xFF);
}

// A 24-bit bottom-up BMP of a smooth pattern.
std::string MakeBmp24()
{
    const std::uint32_t stride = (kSide * 3 + 3) / 4 * 4;
    std::string bits;
    for (int y = kSide - 1; y >= 0; --y) {
        std::string row;
        for (int x = 0; x < kSide; ++x)
            for (int c = 2; c >= 0; --c)
                row.push_back(static_cast<char>(Shade(x, y, c)));
        row.resize(stride, '\0');
        bits += row;
    }
    std::string file = "BM";
    PutU32(file, static_cast<std::uint32_t>(54 + bits.size()));
    PutU32(file, 0);
    PutU32(file, 54);
    PutU32(file, 40);
    PutU32(file, kSide);
    PutU32(file, kSide);
    PutU16(file, 1);
    PutU16(file, 24);
    for (int i = 0; i < 6; ++i)
        PutU32(file, 0);
    return file + bits;
}

std::string MakeJpeg(bool progressive)
{
    jpeg_compress_struct cinfo {};
    jpeg_error_mgr error {};
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = kSide;
    cinfo.image_height = kSide;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 85, TRUE);
    if (progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(kSide * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = static_cast<int>(cinfo.next_scanline);
        for (int x = 0; x < kSide; ++x)
            for (int c = 0; c < 3; ++c)
                row[static_cast<std::size_t>(x * 3 + c)] = Shade(x, y, c);
        JSAMPROW rows[1] = { row.data() };
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::string out(reinterpret_cast<const char *>(buffer), size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

// Bytes per second of memcpy on bytes, timed here so that the ratio compares
// two figures of the same run on the same machine state.
double MemcpyBytesPerSecond(const std::string &bytes)
{
    std::string target(bytes.size(), '\0');
    const auto start = std::chrono::steady_clock::now();
    std::size_t copied = 0;
    do {
        for (int i = 0; i < 64; ++i) {
            std::memcpy(target.data(), bytes.data(), bytes.size());
            benchmark::ClobberMemory();
            copied += bytes.size();
        }
    } while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(50));
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return static_cast<double>(copied) / elapsed.count();
}

template <typename Picture>
void Decode(benchmark::State &state, const std::string &file, int maxShownHeight = 0)
{
    const double baseline = MemcpyBytesPerSecond(file);
    Picture picture;
    picture.MaxShownHeight = maxShownHeight;
    for (auto _ : state) {
        picture.LoadFromBytes(file);
        benchmark::DoNotOptimize(picture.Raster().Pixels.data());
    }
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(file.size()));
    // A rate counter divides by the elapsed time: bytes / baseline / seconds
    // is the decoder's rate over memcpy's.
    state.counters["vs_memcpy"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(file.size()) / baseline,
        benchmark::Counter::kIsRate);
}

void BM_Memcpy_Bmp24(benchmark::State &state)
{
    const std::string file = MakeBmp24();
    std::string target(file.size(), '\0');
    for (auto _ : state) {
        std::memcpy(target.data(), file.data(), file.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(file.size()));
}

void BM_DecodeBmp24(benchmark::State &state)
{
    Decode<t_bitmappicture>(state, MakeBmp24());
}
void BM_DecodeJpegBaseline(benchmark::State &state)
{
    Decode<t_jpegpicture>(state, MakeJpeg(false));
}
void BM_DecodeJpegProgressive(benchmark::State &state)
{
    Decode<t_jpegpicture>(state, MakeJpeg(true));
}

// The same baseline JPEG shown at an eighth of its height: decoded at 1/8.
void BM_DecodeJpegShownAnEighth(benchmark::State &state)
{
    Decode<t_jpegpicture>(state, MakeJpeg(false), kSide / 8);
}

// The view's copy of a decoded picture at a quarter of its sides.
void BM_ShrinkRasterToAQuarter(benchmark::State &state)
{
    t_raster raster;
    raster.Width = kSide;
    raster.Height = kSide;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            raster.Pixels.push_back(0xFF000000 | static_cast<t_pixel>(Shade(x, y, 0)) << 16
                | static_cast<t_pixel>(Shade(x, y, 1)) << 8 | Shade(x, y, 2));
    const std::string bytes(reinterpret_cast<const char *>(raster.Pixels.data()),
        raster.Pixels.size() * sizeof(t_pixel));
    const double baseline = MemcpyBytesPerSecond(bytes);
    for (auto _ : state)
        benchmark::DoNotOptimize(ShrinkRaster(raster, kSide / 4, kSide / 4).Pixels.data());
    const double processed =
        static_cast<double>(state.iterations()) * static_cast<double>(bytes.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(processed));
    state.counters["vs_memcpy"] =
        benchmark::Counter(processed / baseline, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Memcpy_Bmp24);
BENCHMARK(BM_DecodeBmp24);
BENCHMARK(BM_DecodeJpegBaseline);
BENCHMARK(BM_DecodeJpegProgressive);
BENCHMARK(BM_DecodeJpegShownAnEighth);
BENCHMARK(BM_ShrinkRasterToAQuarter);

} // namespace
