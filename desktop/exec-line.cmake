# Run by `cmake --install`: writes the desktop entry with Exec naming the
# installed program by its absolute path. The path is known only now, since
# `cmake --install --prefix` may move the whole tree; DESTDIR is a staging
# folder and stays out of it.
#
# Set before this runs: VORNIK_ENTRY_TEMPLATE, VORNIK_ENTRY_OUTPUT,
# VORNIK_INSTALL_BINDIR, VORNIK_WM_CLASS.
set(program "${VORNIK_INSTALL_BINDIR}/vornik")
if(NOT IS_ABSOLUTE "${VORNIK_INSTALL_BINDIR}")
  set(program "${CMAKE_INSTALL_PREFIX}/${VORNIK_INSTALL_BINDIR}/vornik")
endif()
cmake_path(NORMAL_PATH program)

# An argument of Exec is quoted when it holds a reserved character, with ",
# `, $ and \ escaped inside the quotes; a literal % is doubled; then the
# value is escaped as every string value of the file is (\ doubled).
set(exec "${program}")
if(exec MATCHES "[ \t\n\"'\\\\><~|&;$*?#()`]")
  string(REPLACE "\\" "\\\\" exec "${exec}")
  string(REPLACE "\"" "\\\"" exec "${exec}")
  string(REPLACE "`" "\\`" exec "${exec}")
  string(REPLACE "$" "\\$" exec "${exec}")
  set(exec "\"${exec}\"")
endif()
string(REPLACE "%" "%%" exec "${exec}")
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "\n" "\\n" exec "${exec}")
set(VORNIK_DESKTOP_EXEC "${exec}")
configure_file("${VORNIK_ENTRY_TEMPLATE}" "${VORNIK_ENTRY_OUTPUT}" @ONLY)
