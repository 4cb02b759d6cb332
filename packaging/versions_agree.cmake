# cmake -DVERSION=X -DCHANGELOG=FILE -DMETAINFO=FILE -P versions_agree.cmake
#
# Fails unless the Debian changelog's latest entry and the AppStream
# metainfo's latest release (the first of each) are VERSION, and every
# release the changelog lists is in the metainfo too.
file(STRINGS ${CHANGELOG} entries REGEX "^gravity \\([^)]+\\) ")
if(NOT entries)
  message(FATAL_ERROR "${CHANGELOG}: no entry \"gravity (VERSION) ...\"")
endif()
set(changelog_versions)
foreach(entry ${entries})
  string(REGEX REPLACE "^gravity \\(([^)]+)\\) .*" "\\1" v "${entry}")
  list(APPEND changelog_versions ${v})
endforeach()

file(READ ${METAINFO} metainfo)
string(REGEX MATCHALL "<release version=\"[^\"]+\"" releases "${metainfo}")
set(metainfo_versions)
foreach(release ${releases})
  string(REGEX REPLACE "<release version=\"([^\"]+)\"" "\\1" v "${release}")
  list(APPEND metainfo_versions ${v})
endforeach()

list(GET changelog_versions 0 latest_changelog)
if(NOT latest_changelog STREQUAL VERSION)
  message(FATAL_ERROR "the changelog's latest entry is ${latest_changelog}, the project's version ${VERSION}")
endif()
if(NOT metainfo_versions)
  message(FATAL_ERROR "${METAINFO}: no <release version=...>")
endif()
list(GET metainfo_versions 0 latest_metainfo)
if(NOT latest_metainfo STREQUAL VERSION)
  message(FATAL_ERROR "the metainfo's latest release is ${latest_metainfo}, the project's version ${VERSION}")
endif()
if(NOT changelog_versions STREQUAL metainfo_versions)
  message(FATAL_ERROR "the changelog lists ${changelog_versions}, the metainfo ${metainfo_versions}")
endif()
message(STATUS "changelog and metainfo agree on ${VERSION}")
