#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

// What a calculation came to, as a value: its figures, or why there are none.
// A file of plant data holds thousands of rows the chemistry refuses, so the
// row path gets them without unwinding the stack, and a solve that fails is
// told apart from a value the user gave wrong.
namespace korvela::cycle {

// A value the chemistry refuses: not a number, out of range, or a result that
// no allowed amount gives. The message says which and why, for the user.
class InputError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The solver found no root for inputs it accepted: a fault of the program, not
// of the input.
class SolveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Refusal {
    enum class Kind {
        Input,  // the user's value: the reason says what is accepted
        Solve,  // the program's own failure on accepted inputs
    };
    Kind kind = Kind::Input;
    std::string reason;
};

inline Refusal Refused(std::string reason) {
    return {Refusal::Kind::Input, std::move(reason)};
}

// A value of T or a Refusal, as std::expected will have it.
template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_held(std::move(value)) {}            // NOLINT(google-explicit-constructor)
    Result(Refusal refusal) : m_held(std::move(refusal)) {}  // NOLINT(google-explicit-constructor)

    bool ok() const { return std::holds_alternative<T>(m_held); }
    explicit operator bool() const { return ok(); }
    const T& operator*() const { return std::get<T>(m_held); }
    const T* operator->() const { return &std::get<T>(m_held); }
    const Refusal& refusal() const { return std::get<Refusal>(m_held); }

    // The value, or the refusal thrown as InputError or SolveError, for
    // callers that take one value at a time.
    const T& value() const {
        if (!ok()) {
            const Refusal& r = refusal();
            if (r.kind == Refusal::Kind::Solve) {
                throw SolveError(r.reason);
            }
            throw InputError(r.reason);
        }
        return **this;
    }

private:
    std::variant<T, Refusal> m_held;
};

}  // namespace korvela::cycle
