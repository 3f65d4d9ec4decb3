# Installation: the programs, their manual pages, and the files a user
# starts from (settings templates, examples, the frequency-response and the
# poles scripts, formula.py and symformula.py, with the modules they share,
# and symterms with dominant.py for formula.py's dominant terms).
# Honours CMAKE_INSTALL_PREFIX and DESTDIR:
#   cmake --install build --prefix ~/.local
#   DESTDIR=/tmp/stage cmake --install build --prefix /usr
include(GNUInstallDirs)

set(symexp_share ${CMAKE_INSTALL_DATADIR}/symexp)

install(TARGETS symexp expcalc cir2mat symterms RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/../man/symexp.1
              ${CMAKE_CURRENT_LIST_DIR}/../man/expcalc.1
              ${CMAKE_CURRENT_LIST_DIR}/../man/cir2mat.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(DIRECTORY ${CMAKE_CURRENT_LIST_DIR}/../templates/
        DESTINATION ${symexp_share}/templates)
install(DIRECTORY ${CMAKE_CURRENT_LIST_DIR}/../examples/
        DESTINATION ${symexp_share}/examples)
install(PROGRAMS ${CMAKE_CURRENT_LIST_DIR}/../scripts/bode.py
                 ${CMAKE_CURRENT_LIST_DIR}/../scripts/poles.py
                 ${CMAKE_CURRENT_LIST_DIR}/../scripts/formula.py
        DESTINATION ${symexp_share})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/../scripts/netlist_chain.py
              ${CMAKE_CURRENT_LIST_DIR}/../scripts/expcalc_sweep.py
              ${CMAKE_CURRENT_LIST_DIR}/../scripts/debian_install.py
              ${CMAKE_CURRENT_LIST_DIR}/../scripts/powers_file.py
              ${CMAKE_CURRENT_LIST_DIR}/../scripts/symformula.py
              ${CMAKE_CURRENT_LIST_DIR}/../scripts/dominant.py
        DESTINATION ${symexp_share})
