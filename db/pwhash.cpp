// Prints the Argon2id hash text of a password read from standard input, for
// the master login setting in Vote.ini: echo -n 'new password' | vt_pwhash
#include <cstdio>
#include <iostream>
#include <iterator>
#include <sodium.h>
#include <string>

int main()
{
    if (sodium_init() < 0)
        return 1;
    std::string pwd((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    while (!pwd.empty() && (pwd.back() == '\n' || pwd.back() == '\r'))
        pwd.pop_back();
    char out[crypto_pwhash_STRBYTES];
    const int rc = crypto_pwhash_str(out, pwd.data(), pwd.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                     crypto_pwhash_MEMLIMIT_INTERACTIVE);
    sodium_memzero(pwd.data(), pwd.size());
    if (rc != 0) {
        std::fprintf(stderr, "vt_pwhash: out of memory\n");
        return 1;
    }
    std::puts(out);
    return 0;
}
