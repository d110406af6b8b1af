/*
 * Turns kernel random bytes into base62 names and tests whether a text has the same shape. Both
 * directions use one alphabet, so a default-length name from generate() passes isWellFormed().
 */
#include "server/StoredName.h"

#include <algorithm>
#include <cerrno>
#include <sys/random.h>
#include <system_error>

namespace server {

namespace {

constexpr std::string_view ALPHABET = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// getrandom may deliver fewer bytes than asked, so the loop advances by what it got; a call
// interrupted by a signal is repeated, and other errors throw.
void fillRandom(unsigned char* out, std::size_t n) {
    while (n > 0) {
        ssize_t got = ::getrandom(out, n, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
        out += got;
        n -= static_cast<std::size_t>(got);
    }
}

} // namespace

std::string StoredName::generate(std::size_t length) {
    std::string name;
    name.reserve(length);
    unsigned char bytes[32];
    // One block of 32 bytes usually covers 12 characters; the loop draws another if too many were
    // dropped.
    while (name.size() < length) {
        fillRandom(bytes, sizeof bytes);
        for (unsigned char b : bytes) {
            // 248 = 4 * 62: bytes above it are dropped so that every character is equally likely.
            if (b < 248 && name.size() < length)
                name += ALPHABET[b % 62];
        }
    }
    return name;
}

bool StoredName::isWellFormed(std::string_view text) {
    return text.size() == LENGTH && std::all_of(text.begin(), text.end(), [](char c) {
               return ALPHABET.find(c) != std::string_view::npos;
           });
}

} // namespace server
