# Installs ts-fsrs for the scheduler test: npm ci in PEER, which holds the
# package.json and package-lock.json that pin it, with npm's cache there too.
# A failure (no registry reachable, say) is a warning, not a failed build:
# the test then says what is missing, and fails only under REQUIRE_PEERS=1.
# Run as: cmake -DNPM=... -DPEER=... -P install_scheduler_peer.cmake
execute_process(
  COMMAND ${NPM} ci --no-audit --no-fund --ignore-scripts --cache ${PEER}/npm-cache
  WORKING_DIRECTORY ${PEER}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output
  TIMEOUT 300)
file(WRITE ${PEER}/npm-ci.log "${output}")
if(NOT result EQUAL 0)
  message(WARNING "npm ci of ts-fsrs in ${PEER} failed (${result}); the scheduler test will say so. "
                  "What npm said is in ${PEER}/npm-ci.log.")
endif()
