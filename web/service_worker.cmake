# Writes the page's service worker (cmake -P): the template TEMPLATE with
# the build's name, a digest of the page's files in PAGE_DIR, and the list
# of those files, into PAGE_DIR/sw.js.
set(files index.html angulon.js angulon.wasm manifest.webmanifest icon-32.png icon-192.png
          icon-512.png icon-maskable-512.png)
set(digests "")
set(listed "")
foreach(file ${files})
  file(SHA256 ${PAGE_DIR}/${file} digest)
  string(APPEND digests ${digest})
  if(listed)
    string(APPEND listed ", ")
  endif()
  string(APPEND listed "\"${file}\"")
endforeach()
string(SHA256 build "${digests}")
string(SUBSTRING ${build} 0 16 ANGULON_BUILD)
set(ANGULON_FILES ${listed})
configure_file(${TEMPLATE} ${PAGE_DIR}/sw.js @ONLY)
