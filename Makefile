# The two commands: `make run` and `make test`.
BUILD_DEPS := cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev \
              libncurses-dev libtomlplusplus-dev tmux monitoring-plugins-basic gnuplot-nox \
              libcurl4-openssl-dev nlohmann-json3-dev prometheus prometheus-node-exporter
PROGRAM_DIR := build/vantorix
PREFIX ?= /opt/vantorix

.PHONY: run test deps build install package build-sanitize test-sanitize bench fuzz clean

run: build
	cd $(PROGRAM_DIR) && ./vantorix $(ARGS)

test: build
	ctest --test-dir build --output-on-failure -j2

# Installs the missing build packages on a Debian machine when run as root.
deps:
	@missing=""; for p in $(BUILD_DEPS); do \
	  dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "installing:$$missing"; \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	  else echo "missing packages:$$missing (install them, or run make as root)"; exit 1; fi; \
	fi

build: deps
	cmake --preset default >/dev/null
	cmake --build --preset default

# The program folder, the vantorix command and the manual page (see README: Installing).
install: build
	cmake --install build --prefix $(PREFIX)

# The Debian package: build/vantorix_<version>_<architecture>.deb (see README: Installing).
package: build
	@$(MAKE) --no-print-directory deps BUILD_DEPS="dpkg-dev file"
	cd build && cpack -G DEB
	@ls build/vantorix_*.deb

build-sanitize: deps
	cmake --preset sanitize >/dev/null
	cmake --build --preset sanitize

test-sanitize: build-sanitize
	ctest --test-dir build-sanitize --output-on-failure -j2 -L unit

bench: build
	./build/vantorix_bench

fuzz: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz --target fuzz_targets

clean:
	rm -rf build build-sanitize build-fuzz
