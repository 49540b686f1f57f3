// A small program the process tests start: "--sleep MS" sleeps, "--exit N" ends with code N,
// "--raise SIG" ends by that signal. Without arguments it ends with 0.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

int main(int argc, char** argv) {
    int code = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--sleep") == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[i + 1])));
        } else if (std::strcmp(argv[i], "--exit") == 0) {
            code = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--raise") == 0) {
            std::raise(std::atoi(argv[i + 1]));
        }
    }
    return code;
}
