#pragma once

// The resource manager's client as New builds it (as the configuration commands use it: no
// requester header), pointed at a recording server through a stub platform configuration.

#include <gtest/gtest.h>

#include <memory>

#include "sdk/clients/cloud-resource-manager/stable/2019-12-10/client/cloud_resource_manager_client.h"
#include "sdk/httpclient/httpclient.h"
#include "support/recording_server.h"

namespace sdk::resource_manager::client {

struct RecordedClient {
  // The profile is read once, when the client is built; a client that could not be built fails
  // the test and leaves rm empty.
  explicit RecordedClient(sdk::profile::UserProfile profile = {}) {
    stub->address = server.Address();
    stub->profile = std::move(profile);
    sdk::httpclient::Config settings;
    settings.YRTConfig = stub;
    auto runtime = sdk::httpclient::New(settings);
    EXPECT_TRUE(runtime) << runtime.error().Text();
    if (runtime) rm = New(*runtime, &::platform::http::openapi::Formats::Default());
  }

  qel::testing::RecordingServer server;
  std::shared_ptr<qel::testing::StubPlatform> stub = std::make_shared<qel::testing::StubPlatform>();
  CloudResourceManager rm;
};

}  // namespace sdk::resource_manager::client
