// Runs one job of the mining server on a client file, as a client run does: the source's schema
// and data file are sent, then the result's schema and the job, and the result comes back. The
// server is started through the client library like any run's server. Prints the seconds from
// the first file sent to the result received.
//
//   bench_ferrant_run SCHEMA DATA RESULT_SCHEMA JOB RECEIPT_DIRECTORY

#include <chrono>
#include <cstdio>
#include <iostream>

#include "client/VdConnection.h"

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: bench_ferrant_run SCHEMA DATA RESULT_SCHEMA JOB RECEIPT\n");
    return 2;
  }
  client::VdConnection conn;
  conn.errorHook = [](std::string_view text) { std::cerr << "error: " << text << "\n"; };
  conn.setFileReceiptDirectory(argv[5]);
  if (conn.ConnectToServer("localhost", "", "") != 1) return 1;
  auto start = std::chrono::steady_clock::now();
  for (int i = 1; i <= 3; ++i)
    if (conn.send_data_file_to_server(argv[i], "") != 1) return 1;
  auto sent = std::chrono::steady_clock::now();
  if (conn.send_config_file_to_server(argv[4]) != 1) return 1;
  std::fprintf(stderr, "files sent in %.3f s\n",
               std::chrono::duration<double>(sent - start).count());
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%.6f\n", seconds);
  return 0;
}
