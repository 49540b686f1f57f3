#pragma once

#include <exception>
#include <utility>

namespace yb {

// Runs a closing call when the scope ends, also on an exception; during an exception an
// error of the closing call is dropped, the first error being the one to report.
template <typename F>
class Finally {
public:
    explicit Finally(F f) : f_(std::move(f)) {}
    ~Finally() noexcept(false) {
        if (std::uncaught_exceptions() > count_) {
            try {
                f_();
            } catch (...) {  // NOLINT(bugprone-empty-catch): the first error is the one to report
            }
        } else {
            f_();
        }
    }
    Finally(const Finally&) = delete;
    Finally& operator=(const Finally&) = delete;

private:
    F f_;
    int count_ = std::uncaught_exceptions();
};

}  // namespace yb
