# The Debian 12 packages the installed tree needs at run time: what our objects
# link (the C and C++ run times, cairo, Pango, GLib, libjpeg, libpng), what Pango
# draws text with (fontconfig), and the font "Arial" resolves to. The package
# declares them; the install test checks that every library our objects link
# comes from one of them.
set(EQCHARTS_DEBIAN_DEPENDS
  libc6 libstdc++6 libgcc-s1 libcairo2 libpango-1.0-0 libpangocairo-1.0-0 libglib2.0-0
  libfontconfig1 libjpeg62-turbo libpng16-16 fonts-liberation2)
