// Decoding benchmarks (libmpg123 through platform::Mp3Decoder), each in times realtime:
//  - BM_DecodeNotes_Whole: the 37 note recordings of the app, each decoded at once (decodeAll);
//  - BM_DecodeNotes_Requests: the same notes read as the sample player reads them, through its buffering
//    wrapper in requests of 4096 frames, with the longest single request;
//  - BM_DecodeRender_Whole and BM_DecodeRender_Requests: the same two for a 60-second MP3 made here: the
//    seeded 240-note performance rendered by the app's renderer and encoded by the app's MP3 encoder.
// A first render decodes every note it plays in those requests; later renders find them decoded.
// The figures after the table: each case's speed beside libmpg123's own (60 s of MP3 in 55 to 83 ms on
// this machine class), and the longest request beside the 17 ms render tick it has to share with a block.
#include "bench/support/Figures.h"
#include "bench/support/SeededRender.h"

#include "app/assets/mp3/SoundLib.h"

#include "engine/musicprocessor/BufferingSoundWrapped.h"
#include "platform/encoding/Mp3Encoder.h"
#include "platform/mp3/Mp3Decoder.h"

#include <QByteArray>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double RATE = 44100;

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

const std::vector<QByteArray>& noteMp3s() {
    static const std::vector<QByteArray> notes = [] {
        app::SoundLib lib;
        std::vector<QByteArray> bytes;
        for (const app::SoundVo* entry : lib.soundLibTablet())
            bytes.push_back(entry->soundAsset()->bytes());
        return bytes;
    }();
    return notes;
}

// The seeded performance rendered and converted as a save converts it.
const QByteArray& renderMp3() {
    static const QByteArray mp3 = [] {
        platform::Mp3Encoder encoder(bench::seededRenderWave());
        while (!encoder.runSlice(std::chrono::seconds(10))) {
        }
        if (!encoder.isFinished())
            throw std::runtime_error("the encoder failed: " + encoder.errorText().toStdString());
        return encoder.result();
    }();
    return mp3;
}

struct Totals {
    double busy = 0;    // seconds spent decoding
    double frames = 0;  // frames decoded
    double longest = 0; // the longest request, in seconds
    long long requests = 0;
};

void report(benchmark::State& state, const char* name, const Totals& t, std::size_t files, bool requests) {
    const double audio = t.frames / RATE / double(state.iterations());
    const double speed = t.frames / RATE / t.busy;
    bench::recordFigure({std::string("MP3 decoding, ") + name + " (bench_decode)",
                         bench::format("%.0fx realtime", speed),
                         "at least 700x (libmpg123 alone: 60 s in 83 ms)", speed >= 700});
    if (requests)
        bench::recordFigure({std::string("longest 4096-frame decode request, ") + name + " (bench_decode)",
                             bench::format("%.2f ms", t.longest * 1000),
                             "under 8.5 ms (half the 17 ms render tick)", t.longest * 1000 < 8.5});
    state.counters["audio_s"] = audio;
    state.counters["x_realtime"] = t.frames / RATE / t.busy;
    state.counters["ms_per_file"] = t.busy * 1000 / double(state.iterations() * (long long)files);
    if (requests) {
        state.counters["requests"] = double(t.requests) / double(state.iterations());
        state.counters["mean_request_us"] = t.busy * 1e6 / double(t.requests);
        state.counters["longest_request_ms"] = t.longest * 1000;
    }
}

void decodeWhole(benchmark::State& state, const char* name, const std::vector<QByteArray>& files) {
    Totals t;
    for (auto _ : state) {
        for (const QByteArray& mp3 : files) {
            const auto start = Clock::now();
            auto frames = platform::Mp3Decoder::decodeAll(mp3);
            t.busy += seconds(Clock::now() - start);
            t.frames += double(frames.size() / 2);
            benchmark::DoNotOptimize(frames.data());
        }
    }
    report(state, name, t, files.size(), false);
}

// Opens a decoder and reads it to its end through the sample player's wrapper, one request at a time:
// every call asks for one frame beyond what is decoded, which the wrapper serves with one request.
void decodeInRequests(benchmark::State& state, const char* name, const std::vector<QByteArray>& files) {
    Totals t;
    double wholeFrames = 0;
    for (const QByteArray& mp3 : files)
        wholeFrames += double(platform::Mp3Decoder::decodeAll(mp3).size() / 2);
    for (auto _ : state) {
        double frames = 0;
        for (const QByteArray& mp3 : files) {
            auto start = Clock::now();
            platform::Mp3Decoder decoder(mp3);
            engine::BufferingSoundWrapped wrapper(decoder);
            double opening = seconds(Clock::now() - start);
            while (wrapper.hasMoreData()) {
                start = Clock::now();
                const auto data = wrapper.extractData(0, wrapper.decodedFrames() + 1);
                const double request = seconds(Clock::now() - start) + opening;
                opening = 0;
                benchmark::DoNotOptimize(data.data());
                t.busy += request;
                t.longest = std::max(t.longest, request);
                ++t.requests;
            }
            frames += wrapper.decodedFrames();
        }
        if (frames != wholeFrames)
            state.SkipWithError("requests decoded another number of frames than a whole decode");
        t.frames += frames;
    }
    report(state, name, t, files.size(), true);
}

void BM_DecodeNotes_Whole(benchmark::State& state) {
    decodeWhole(state, "the 37 notes, each whole", noteMp3s());
}
void BM_DecodeNotes_Requests(benchmark::State& state) {
    decodeInRequests(state, "the 37 notes, in the player's requests", noteMp3s());
}
void BM_DecodeRender_Whole(benchmark::State& state) {
    decodeWhole(state, "a 60-second render, whole", {renderMp3()});
}
void BM_DecodeRender_Requests(benchmark::State& state) {
    decodeInRequests(state, "a 60-second render, in the player's requests", {renderMp3()});
}

BENCHMARK(BM_DecodeNotes_Whole)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_DecodeNotes_Requests)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_DecodeRender_Whole)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_DecodeRender_Requests)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace
