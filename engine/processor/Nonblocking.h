#pragma once

/** Marks a function that must never block: no allocation, lock, system call or
    other unbounded wait. Where the compiler knows the attribute, a build with
    -fsanitize=realtime checks every call made inside such a function at run
    time; elsewhere the mark is empty. */
#if defined(__has_cpp_attribute)
 #if __has_cpp_attribute(clang::nonblocking)
  #define QUELMIRA_NONBLOCKING [[clang::nonblocking]]
 #endif
#endif
#ifndef QUELMIRA_NONBLOCKING
 #define QUELMIRA_NONBLOCKING
#endif
