// Writes a short real MP3 (a soft A major chord, 44.1 kHz stereo) for the sharing server's tests:
//   tackshare_make_mp3 OUT.mp3 SECONDS
#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <vector>

// Exits with 2 for bad arguments, 1 when encoding or writing fails and 0 once the file is
// complete.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tackshare_make_mp3 OUT.mp3 SECONDS\n");
        return 2;
    }
    const double seconds = std::atof(argv[2]);
    // Written as a negated range so that NaN is refused too; text that is no number becomes 0 in
    // atof and fails as well. At 600 seconds there are 26,460,000 frames, which still fits an int.
    if (!(seconds > 0 && seconds <= 600)) {
        std::fprintf(stderr, "tackshare_make_mp3: SECONDS must be above 0 and at most 600\n");
        return 2;
    }
    constexpr int RATE = 44100;
    const int frames = static_cast<int>(seconds * RATE);
    std::vector<short> left(static_cast<std::size_t>(frames)), right(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / RATE;
        const double decay = std::exp(-1.5 * t);
        // The three sines add up to at most 1 + 0.6 + 0.5 = 2.1, so the left channel peaks below
        // 6000 * 2.1 = 12600 and cannot overflow a short.
        const double v = decay * (std::sin(2 * std::numbers::pi * 440.0 * t) +
                                  0.6 * std::sin(2 * std::numbers::pi * 554.37 * t) +
                                  0.5 * std::sin(2 * std::numbers::pi * 659.25 * t));
        left[static_cast<std::size_t>(i)] = static_cast<short>(6000 * v);
        right[static_cast<std::size_t>(i)] = static_cast<short>(5000 * v);
    }

    lame_global_flags* lame = lame_init();
    if (!lame) {
        std::fprintf(stderr, "tackshare_make_mp3: the encoder did not start\n");
        return 1;
    }
    lame_set_in_samplerate(lame, RATE);
    lame_set_num_channels(lame, 2);
    lame_set_brate(lame, 128);
    lame_set_quality(lame, 5);
    // Fixes the settings above, so it has to follow them and come before the first encode call.
    if (lame_init_params(lame) < 0) {
        std::fprintf(stderr, "tackshare_make_mp3: the encoder did not start\n");
        return 1;
    }
    // Room for the worst case of the encode call plus 16384 bytes for the flush: one second needs
    // 55125 + 7200 + 16384 = 78709 bytes.
    std::vector<unsigned char> mp3(static_cast<std::size_t>(1.25 * frames + 7200 + 16384));
    int used =
        lame_encode_buffer(lame, left.data(), right.data(), frames, mp3.data(), static_cast<int>(mp3.size()));
    if (used < 0) {
        std::fprintf(stderr, "tackshare_make_mp3: encoding failed (%d)\n", used);
        return 1;
    }
    // Drains the samples LAME still buffers, writing directly behind the bytes already produced;
    // without it the end of the chord would be missing.
    int tail = lame_encode_flush(lame, mp3.data() + used, static_cast<int>(mp3.size()) - used);
    if (tail < 0) {
        std::fprintf(stderr, "tackshare_make_mp3: encoding failed (%d)\n", tail);
        return 1;
    }
    mp3.resize(static_cast<std::size_t>(used + tail));
    // The tag frame (first frame) carries the exact length, so players report the true duration.
    unsigned char tag[2880];
    // Asked for after the flush, when the total length is known, and before lame_close() frees the
    // encoder.
    std::size_t tagBytes = lame_get_lametag_frame(lame, tag, sizeof tag);
    if (tagBytes > 0 && tagBytes <= mp3.size())
        std::copy(tag, tag + tagBytes, mp3.begin());
    lame_close(lame);

    std::FILE* out = std::fopen(argv[1], "wb");
    // The result of fclose() counts too, because buffered bytes may reach the disk only then.
    if (!out || std::fwrite(mp3.data(), 1, mp3.size(), out) != mp3.size() || std::fclose(out) != 0) {
        std::fprintf(stderr, "tackshare_make_mp3: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
