#pragma once

#include <pybind11/pybind11.h>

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

// Python's str of bytes that may not be UTF-8 (a Windows export's "°C"):
// what cannot be read is replaced, never an exception.
inline pybind11::str TextOf(std::string_view bytes) {
    PyObject* text =
        PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "replace");
    if (text == nullptr) {
        throw pybind11::error_already_set();
    }
    return pybind11::reinterpret_steal<pybind11::str>(text);
}
