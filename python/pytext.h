#pragma once

#include <pybind11/pybind11.h>

#include <optional>
#include <string>
#include <string_view>

// Text between Python's str and the C++ side's UTF-8.

// The UTF-8 of a str object, valid while the object lives. Needs the GIL.
inline std::string_view Utf8Of(PyObject* text) {
    Py_ssize_t size = 0;
    const char* utf8 = PyUnicode_AsUTF8AndSize(text, &size);
    if (utf8 == nullptr) {
        throw pybind11::error_already_set();
    }
    return {utf8, static_cast<std::size_t>(size)};
}

// Text in a file's encoding, a Python codec's name ("utf-8", "cp1252").
// Where the text cannot be taken so, nothing: each caller says what it was.
// Need the GIL.

// `bytes` of the encoding as a str.
inline std::optional<pybind11::str> DecodedAs(std::string_view bytes, const std::string& encoding) {
    const auto size = static_cast<Py_ssize_t>(bytes.size());
    PyObject* text = encoding == "utf-8"
                         ? PyUnicode_DecodeUTF8(bytes.data(), size, "strict")
                         : PyUnicode_Decode(bytes.data(), size, encoding.c_str(), "strict");
    if (text == nullptr) {
        if (!PyErr_ExceptionMatches(PyExc_UnicodeDecodeError)) {
            throw pybind11::error_already_set();
        }
        PyErr_Clear();
        return std::nullopt;
    }
    return pybind11::reinterpret_steal<pybind11::str>(text);
}

// A str written in the encoding.
inline std::optional<std::string> EncodedAs(PyObject* text, const std::string& encoding) {
    if (encoding == "utf-8") {
        return std::string(Utf8Of(text));
    }
    PyObject* bytes = PyUnicode_AsEncodedString(text, encoding.c_str(), "strict");
    if (bytes == nullptr) {
        if (!PyErr_ExceptionMatches(PyExc_UnicodeEncodeError)) {
            throw pybind11::error_already_set();
        }
        PyErr_Clear();
        return std::nullopt;
    }
    std::string out(PyBytes_AS_STRING(bytes), static_cast<std::size_t>(PyBytes_GET_SIZE(bytes)));
    Py_DECREF(bytes);
    return out;
}
