# The front door: `make run` plays, `make test` checks everything. Both install what is missing.
.DEFAULT_GOAL := build
.PHONY: build run test deps format format-check clean bench soak

JOBS ?= $(shell nproc)
RELEASE_DIR := build/release
TEST_DIR := build/test
ASAN_DIR := build/asan
TSAN_DIR := build/tsan
LOGIC_DIR := build/logic

# Debian packages: what building and playing need (`make`, `make run`), and what the tests add
# (`make test`): the compilers and checkers, the test framework, Qt's platform interface (a test
# puts clicks and keys in the window system's queue), the desktop files' validators, the package
# tools (dpkg-dev and file for dpkg-shlibdeps, lintian), llvm-14 for its llvm-symbolizer (a
# fuzzer finding then names its functions), and the desktops the game is tested on (two headless
# Wayland compositors, weston and sway with wtype's virtual keyboard, an X window manager on a
# virtual X server, and Xlib's
# headers for the probe that times how soon the game's window is drawn again). The game
# runs as a Wayland client where there is no X display, on qt6-wayland (which the package only
# recommends: on X the game needs none of it).
BUILD_PACKAGES := cmake g++ make qt6-base-dev libfontconfig-dev libxcb1-dev \
                  qt6-translations-l10n qt6-wayland \
                  fonts-liberation2 fonts-dejavu-core fonts-comfortaa
TEST_PACKAGES := clang-format libgtest-dev libgmock-dev qt6-base-private-dev desktop-file-utils appstream groff-base \
                 clang libclang-rt-14-dev llvm-14 dpkg-dev file lintian \
                 weston xvfb openbox x11-utils xdotool libx11-dev sway wtype
PACKAGES := $(BUILD_PACKAGES) $(TEST_PACKAGES)

SOURCES = $(shell git ls-files '*.cpp' '*.h' 2>/dev/null || find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)

# Installs the missing ones of PACKAGES (as root, or with sudo when it can be used); otherwise
# names the command to run as root and stops.
.PHONY: build-deps
deps:
	@sh tools/deps.sh $(PACKAGES)

build-deps:
	@sh tools/deps.sh $(BUILD_PACKAGES)

build: build-deps
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DFIFTEEN_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS)

# The game plays in the current directory, where it keeps its champions file toppop.res.
run: build
	$(RELEASE_DIR)/app/fifteen

# The desktop tests on every desktop the game is tried on, X window managers and Wayland
# compositors, each installed from Debian when it is missing (tools/desktops.sh says how), and a
# table of desktop × rule; docs/desktops.md gives the last one.
.PHONY: desktops
desktops: deps
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFIFTEEN_WERROR=ON $(QUIET_BUILD)
	cmake --build $(TEST_DIR) -j $(JOBS) $(QUIET_MAKE)
	sh tools/desktops.sh $(TEST_DIR) $(DESKTOPS)

# Pictures of the windows in docs/screenshots/, taken from the release build on a private X
# server (tools/screenshots.sh says how).
SCREENSHOT_TOOLS := xvfb xdotool imagemagick x11-utils
.PHONY: screenshots
screenshots: build
	@$(MAKE) --no-print-directory deps PACKAGES="$(SCREENSHOT_TOOLS)"
	tools/screenshots.sh $(RELEASE_DIR)/app/fifteen

format:
	clang-format -i $(SOURCES)

format-check: deps
	clang-format --dry-run --Werror $(SOURCES)

# Every test three times: a normal build, one with the address and undefined sanitizers, and one
# with the thread sanitizer (the champions file's worker thread and everything it meets; what of
# Qt's own it leaves unwatched is in cmake/tsan.supp); and the logic alone, configured without
# the windows, as it builds on a machine without Qt. Then the
# package: lintian-clean and byte-identical when built again elsewhere. What is printed is what a
# reader needs to find a failure: the builds name each target as it is done (a compiler's
# message still comes whole), tools/run_tests.sh gives the tests that did not pass, the summary
# and why a test was skipped, and tools/fuzz_run.sh leaves out libFuzzer's line per new input.
QUIET_BUILD := --log-level=NOTICE -DCMAKE_RULE_MESSAGES=OFF -DCMAKE_TARGET_MESSAGES=ON
# Make inside cmake --build would name every directory it enters and leaves.
QUIET_MAKE := -- --no-print-directory
test: deps format-check
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFIFTEEN_WERROR=ON $(QUIET_BUILD)
	cmake --build $(TEST_DIR) -j $(JOBS) $(QUIET_MAKE)
	sh tools/run_tests.sh $(TEST_DIR) $(JOBS)
	cmake -S . -B $(LOGIC_DIR) -DCMAKE_BUILD_TYPE=Debug -DFIFTEEN_WERROR=ON -DFIFTEEN_WINDOWS=OFF $(QUIET_BUILD)
	cmake --build $(LOGIC_DIR) -j $(JOBS) $(QUIET_MAKE)
	sh tools/run_tests.sh $(LOGIC_DIR) $(JOBS)
	cmake -S . -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=Debug -DFIFTEEN_WERROR=ON -DFIFTEEN_SANITIZE=ON $(QUIET_BUILD)
	cmake --build $(ASAN_DIR) -j $(JOBS) $(QUIET_MAKE)
	sh tools/run_tests.sh $(ASAN_DIR) $(JOBS)
	cmake -S . -B $(TSAN_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFIFTEEN_WERROR=ON -DFIFTEEN_TSAN=ON $(QUIET_BUILD)
	cmake --build $(TSAN_DIR) -j $(JOBS) $(QUIET_MAKE)
	sh tools/run_tests.sh $(TSAN_DIR) $(JOBS)
	$(MAKE) --no-print-directory fuzz-build FUZZ_CMAKE_FLAGS="$(QUIET_BUILD)"
	sh tools/fuzz_run.sh $(FUZZ_DIR)/fuzz/champions_fuzz 30 $(FUZZ_DIR)/corpus fuzz/corpus $(FUZZ_FLAGS)
	$(MAKE) --no-print-directory package-reproducible
	$(MAKE) --no-print-directory web-test

# --- The web edition ---
# `make web` builds the static site into build/web/: the logic compiled to WebAssembly by
# Debian's emscripten (web/binding.cpp is its one link to the page) and the page itself.
# `make web-run` serves that folder on 127.0.0.1 and prints the address. Every address in the
# site is relative, so the folder can be published as it is on any static file server.
WEB_DIR := build/web
WEB_PACKAGES := emscripten node-acorn python3 esbuild
WEB_LOGIC := puzzle/game.cpp clock/game_clock.cpp clock/time_of_day.cpp clock/time_text.cpp \
             champions/champions.cpp champions/format.cpp champions/cp1251.cpp \
             champions/store/messages.cpp flows/flows.cpp
WEB_PORT ?= 8015
WEB_VERSION := $(shell sed -n 's/^project.fifteen VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
WEB_HOME := $(shell sed -n 's/^set.FIFTEEN_HOMEPAGE_URL "\([^"]*\)".*/\1/p' cmake/identity.cmake)
# Debian's em++ runs its JavaScript tools on the node first on PATH, which finds Debian's acorn
# only on Debian's module path when that node is not Debian's own.
EMXX := NODE_PATH=/usr/share/nodejs em++
# Small: the size-optimised build, C++ exceptions for the champions' errors, no file system.
# The champions' errors are exceptions of the logic's, kept; WebAssembly's own exception handling
# carries them without a JavaScript trampoline around every call that may throw (fifteen.js
# 6.2 to 4.7 KB gzip; every engine the page supports has it). The small allocator: the game
# holds a few strings and a table of ten (fifteen.wasm 24.6 to 21.8 KB gzip).
EM_EXCEPTIONS := -fwasm-exceptions
EM_MALLOC := -sMALLOC=emmalloc
EM_FLAGS := -std=c++20 -Os $(EM_EXCEPTIONS) -I. -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Werror
EM_LINK := -sMODULARIZE=1 -sEXPORT_NAME=FifteenModule -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 \
           -sEXPORTED_FUNCTIONS=_malloc,_free -sEXPORTED_RUNTIME_METHODS=UTF8ToString \
           -sFILESYSTEM=0 -sINCOMING_MODULE_JS_API=page,locateFile $(EM_EXCEPTIONS) $(EM_MALLOC)
.PHONY: web web-deps web-run
web-deps:
	@sh tools/deps.sh $(WEB_PACKAGES)

web: web-deps web-fonts
	@mkdir -p $(WEB_DIR)
	$(EMXX) $(EM_FLAGS) $(WEB_LOGIC) web/binding.cpp -o $(WEB_DIR)/fifteen.js $(EM_LINK)
	@# Last: the offline worker lists the files in $(WEB_DIR) as they are now.
	sh web/site.sh $(WEB_DIR) $(WEB_VERSION) $(WEB_HOME)

web-run: web
	@echo "The game is at http://127.0.0.1:$(WEB_PORT)/ (Ctrl+C ends the server)"
	cd $(WEB_DIR) && /usr/bin/python3 -m http.server $(WEB_PORT) --bind 127.0.0.1

# The web edition's fonts: the desktop's faces cut to the game's glyphs as WOFF2, with their
# licences (tools/web_fonts.sh says which and why).
WEB_FONT_PACKAGES := fonttools python3-fonttools python3-brotli woff2 \
                     fonts-liberation2 fonts-dejavu-core fonts-comfortaa
.PHONY: web-fonts web-test web-test-deps web-bench
web-fonts:
	@sh tools/deps.sh $(WEB_FONT_PACKAGES)
	sh tools/web_fonts.sh $(WEB_DIR)/fonts $(WEB_DIR)/fonts.css

# The browser tests (web/tests/) drive the built site in Debian's chromium through
# playwright-core, and the main roads also in firefox-esr (puppeteer-core over WebDriver BiDi)
# and in WebKitGTK (webkit2gtk-driver's WebKitWebDriver and MiniBrowser, on an Xvfb server);
# the npm packages are pinned by web/tests/package-lock.json. Node and npm: a machine that has
# its own (as CI's image does) keeps them; elsewhere Debian's are installed, whose npm could not
# be installed beside another node anyway.
WEB_TEST_PACKAGES := chromium firefox-esr webkit2gtk-driver xvfb \
                     $(if $(shell command -v npm 2>/dev/null),,nodejs npm)
web-test-deps:
	@sh tools/deps.sh $(WEB_TEST_PACKAGES)
	cd web/tests && npm ci --no-audit --no-fund --loglevel=error

web-test: web web-test-deps
	node web/tests/run.js

# Pictures of the web windows in docs/screenshots/web_*.png, beside the desktop's.
.PHONY: web-screenshots
web-screenshots: web web-test-deps
	node web/tests/screenshots.js docs/screenshots

# Board drawn, playable, warm reload, bytes, CPU, memory and click to frame, round by round
# against the floor page and the peer: the fifteen of Simon Tatham's collection built for the web
# from Debian's source package by bench/peer_web.sh (where apt has no source lines it says how to
# add them, and the benchmark goes on without the peer). See web/tests/bench.js. Then the first
# paint and click to repaint in each engine, Chromium, Firefox and WebKitGTK (bench_engines.js).
WEB_BENCH_ROUNDS ?= 20
WEB_BENCH_CLICKS ?= 600
PEER_WEB_DIR := build/bench/peer-web
PEER_WEB_PACKAGES := emscripten cmake make dpkg-dev perl
web-bench: web web-test-deps
	@sh tools/deps.sh $(PEER_WEB_PACKAGES)
	@sh bench/peer_web.sh $(PEER_WEB_DIR) || echo "web bench: without the peer"
	FIFTEEN_PEER_WEB=$(PEER_WEB_DIR) node web/tests/bench.js $(WEB_BENCH_ROUNDS) $(WEB_BENCH_CLICKS)
	node web/tests/bench_engines.js $(WEB_BENCH_ROUNDS) 200

# --- Fuzzing the champions file ---
# The loader under libFuzzer with clang's address and undefined sanitizers. `make test` replays
# the seed corpus fuzz/corpus and fuzzes for 30 s; `make fuzz` fuzzes for FUZZ_TIME seconds. New
# inputs go to build/fuzz/corpus, findings to build/fuzz/ (crash-*, timeout-*, oom-*).
FUZZ_DIR := build/fuzz
FUZZ_TIME ?= 300
FUZZ_FLAGS = -max_len=100000 -timeout=10 -rss_limit_mb=512 -print_final_stats=1 \
             -artifact_prefix=$(FUZZ_DIR)/
.PHONY: fuzz fuzz-build
fuzz-build: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DFIFTEEN_FUZZ=ON -DFIFTEEN_WINDOWS=OFF -DFIFTEEN_TESTS=OFF -DFIFTEEN_WERROR=ON $(FUZZ_CMAKE_FLAGS)
	cmake --build $(FUZZ_DIR) --target champions_fuzz -j $(JOBS) $(QUIET_MAKE)

fuzz: fuzz-build
	sh tools/fuzz_run.sh $(FUZZ_DIR)/fuzz/champions_fuzz $(FUZZ_TIME) $(FUZZ_DIR)/corpus fuzz/corpus $(FUZZ_FLAGS)

# --- Benchmarks and the long soak ---
BENCH_DIR := build/bench
# What the benchmarks need beyond the build: the peers, an X server and the harness's libraries.
BENCH_PACKAGES := libbenchmark-dev libx11-dev libxdamage-dev libxtst-dev xvfb dbus sgt-puzzles gnome-taquin

# The rules' and the champions file's benchmarks, the real window's clock drift, then the
# start-up round-robin twice: at the machine's own fonts against the peers and Qt's floors (a
# bare window, and one with a label of text), and at about two thousand fonts (Noto, unpacked
# into the build by bench/many_fonts.sh, through a private FONTCONFIG_FILE) against the floors;
# then the first opening of each hidden window (bench/first_open.cpp, offscreen), last the
# game's cost idle and in a timed game, and click-to-repaint (bench/startup/idle.cpp); last the
# web edition in headless chromium (web/tests/bench.js).
BENCH_RUNS ?= 16
BENCH_FONTS := $(BENCH_DIR)/fonts
STARTUP_GOALS := -g "paint/qt_text<=1.0" -g "rss/bare<=1.25" -g "rss/qt_text<=1.10"
bench: deps
	@$(MAKE) --no-print-directory deps PACKAGES="$(BENCH_PACKAGES)"
	cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DFIFTEEN_TESTS=OFF -DFIFTEEN_BENCH=ON
	cmake --build $(BENCH_DIR) -j $(JOBS)
	$(BENCH_DIR)/bench/logic_bench
	@if [ -x $(BENCH_DIR)/bench/champions_bench ]; then $(BENCH_DIR)/bench/champions_bench; fi
	@if [ -x $(BENCH_DIR)/bench/clock_drift ]; then $(BENCH_DIR)/bench/clock_drift; \
	 else echo "clock drift: no game window yet"; fi
	STARTUP_HARNESS=$(CURDIR)/$(BENCH_DIR)/bench/startup $(BENCH_DIR)/bench/startup_proc_test
	@fonts=$$(bench/many_fonts.sh $(BENCH_FONTS)) || exit 1; \
	 echo "start-up: $$(fc-list | wc -l) fonts on this machine; $$fonts with $(BENCH_FONTS)/fonts.conf"
	@ours="" ref="-r bare"; \
	 [ -x $(BENCH_DIR)/app/fifteen ] && ours="ours=$(CURDIR)/$(BENCH_DIR)/app/fifteen" ref="-r ours"; \
	 [ -n "$$ours" ] || echo "start-up: no game window yet; the peers and the bare window only"; \
	 floors="bare=$(CURDIR)/$(BENCH_DIR)/bench/bare_qt"; \
	 text="qt_text=$(CURDIR)/$(BENCH_DIR)/bench/bare_qt --text"; \
	 echo "=== start-up at the machine's own fonts ==="; \
	 $(BENCH_DIR)/bench/startup -n $(BENCH_RUNS) -k $$ref $(STARTUP_GOALS) -e NO_AT_BRIDGE=1 \
	   $$ours sgt=/usr/games/sgt-fifteen taquin=/usr/games/gnome-taquin "$$floors" "$$text" && \
	 echo "=== start-up at about two thousand fonts ===" && \
	 $(BENCH_DIR)/bench/startup -n $(BENCH_RUNS) -k $$ref $(STARTUP_GOALS) -e NO_AT_BRIDGE=1 \
	   -e FONTCONFIG_FILE=$(CURDIR)/$(BENCH_FONTS)/fonts.conf $$ours "$$floors" "$$text"
	@if [ -x $(BENCH_DIR)/bench/first_open ]; then \
	   echo "=== the first opening of each hidden window, building included ==="; \
	   QT_QPA_PLATFORM=offscreen $(BENCH_DIR)/bench/first_open 15; fi
	@if [ -x $(BENCH_DIR)/bench/idle ] && [ -x $(BENCH_DIR)/app/fifteen ]; then \
	   echo "=== the game idle, in a timed game, and click to repaint ==="; \
	   $(BENCH_DIR)/bench/idle -s 30 -c 200 $(CURDIR)/$(BENCH_DIR)/app/fifteen; fi
	@echo "=== the web edition ==="
	@$(MAKE) --no-print-directory web-bench

# The long soaks: a million events over the logic, a hundred thousand on the real windows and
# five thousand killed saves of each way (`make test` runs short ones). FIFTEEN_SOAK_SEED,
# FIFTEEN_WINDOW_SOAK_SEED and FIFTEEN_CHAMPIONS_KILL_SEED replay one.
soak: deps
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFIFTEEN_WERROR=ON
	cmake --build $(TEST_DIR) -j $(JOBS) --target soak_test window_soak_test champions_kill_test
	FIFTEEN_SOAK_EVENTS=$${FIFTEEN_SOAK_EVENTS:-1000000} $(TEST_DIR)/tests/soak_test
	FIFTEEN_CHAMPIONS_KILLS=$${FIFTEEN_CHAMPIONS_KILLS:-5000} $(TEST_DIR)/tests/champions_kill_test
	QT_QPA_PLATFORM=offscreen FIFTEEN_WINDOW_SOAK_EVENTS=$${FIFTEEN_WINDOW_SOAK_EVENTS:-100000} \
	  $(TEST_DIR)/tests/window_soak_test

# --- The Debian package ---
# `make package` builds the release for /usr and packs it with cpack, checks it with lintian
# (any error, warning, note or pedantic remark fails: the hardening shows only in notes) and names
# the .deb on its last line. dpkg-shlibdeps (dpkg-dev, which also needs `file`) works out the libraries it
# depends on. tools/check_package.sh installs the package on a clean system and starts the game.
#
# The build takes Debian's flags with all of its hardening (fortify, stack protector, PIE, relro
# and bind now); their -ffile-prefix-map keeps this directory's path out of the program. Files in
# the package carry the time of the last commit (or, in a copy without git, of NEWS's newest
# release), so that the same source gives the same package wherever it is built. The build starts
# afresh each time: what an earlier build left (a resource compiled with another commit's time)
# must not end up in the package.
PACKAGE_DIR := build/package
PACKAGE_TOOLS := dpkg-dev file lintian
DEBIAN_FLAGS := DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get
ifeq ($(SOURCE_DATE_EPOCH),)
SOURCE_DATE_EPOCH := $(shell git log -1 --format=%ct 2>/dev/null || \
  date -u -d "$$(sed -n 's/^Version [^,]*, //p' NEWS | head -n 1)" +%s)
endif
export SOURCE_DATE_EPOCH
.PHONY: package package-deps
package-deps: build-deps
	@sh tools/deps.sh $(PACKAGE_TOOLS)

package: package-deps
	rm -rf $(PACKAGE_DIR)
	cmake -S . -B $(PACKAGE_DIR) -DCMAKE_BUILD_TYPE=Release -DFIFTEEN_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr $(QUIET_BUILD) \
	  -DCMAKE_CXX_FLAGS="$$($(DEBIAN_FLAGS) CPPFLAGS) $$($(DEBIAN_FLAGS) CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$($(DEBIAN_FLAGS) LDFLAGS)"
	cmake --build $(PACKAGE_DIR) -j $(JOBS) $(QUIET_MAKE)
	@if [ ! -x $(PACKAGE_DIR)/app/fifteen ]; then \
	  echo "There is no game window yet: nothing to package." >&2; exit 1; \
	fi
	cd $(PACKAGE_DIR) && cpack -G DEB
	lintian --allow-root --pedantic --display-info --fail-on error,warning,info,pedantic $(PACKAGE_DIR)/*.deb
	@deb=$$(ls $(PACKAGE_DIR)/*.deb); \
	 if dpkg-deb -f "$$deb" Depends | grep -q 'qt6-wayland'; then \
	   echo "The package depends on qt6-wayland; on X the game needs none of it." >&2; exit 1; fi; \
	 dpkg-deb -f "$$deb" Recommends | grep -qw 'qt6-wayland' || { \
	   echo "The package does not recommend qt6-wayland, the game's way onto Wayland." >&2; exit 1; }
	@echo "Package: $$(ls "$(CURDIR)"/$(PACKAGE_DIR)/*.deb)"

# The package, and the same package built at the same time from a copy of the source elsewhere:
# the two must be byte-identical.
.PHONY: package-reproducible
package-reproducible: package-deps
	tools/check_reproducible.sh

clean:
	rm -rf build
