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
