# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Pellam
# Finds a GNU cross compiler: <triplet>-g++ for CrossCompiler_TRIPLET, and
# <triplet>-<tool> for each binutils program of CrossCompiler_TOOLS. Sets
# CrossCompiler_FOUND, CrossCompiler_CXX to the path of that g++, and
# CrossCompiler_MISSING to the first program that is not there.
#
# -DCMAKE_DISABLE_FIND_PACKAGE_CrossCompiler=ON hides every cross compiler,
# as on a system without them.
set(CrossCompiler_FOUND TRUE)
set(CrossCompiler_MISSING)
foreach(_program g++ ${CrossCompiler_TOOLS})
  string(MAKE_C_IDENTIFIER "${CrossCompiler_TRIPLET}_${_program}" _variable)
  string(TOUPPER "CROSS_${_variable}" _variable)
  find_program(${_variable} ${CrossCompiler_TRIPLET}-${_program})
  if(NOT ${_variable})
    set(CrossCompiler_FOUND FALSE)
    set(CrossCompiler_MISSING ${CrossCompiler_TRIPLET}-${_program})
    break()
  endif()
endforeach()
string(MAKE_C_IDENTIFIER "CROSS_${CrossCompiler_TRIPLET}_g++" _variable)
string(TOUPPER "${_variable}" _variable)
set(CrossCompiler_CXX ${${_variable}})
