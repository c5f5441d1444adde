#include "transport_words.hpp"

#include <format>

namespace tq_llm {

using tq_security::HttpError;
using tq_types::TqError;

TqError transport_failure(const Service& service, const HttpError& error) {
  const auto sentence = [](std::string text) { return TqError{TqError::Inference, std::move(text)}; };
  if (error.is_connect()) {
    return sentence(service.runs_here ? std::format("{} is not answering. Is it running?", service.name)
                                      : std::format("{} could not be reached. Is this computer online?", service.name));
  }
  if (error.is_timeout()) {
    return sentence(std::format("The model on {} did not finish in {:g} s.", service.name,
                                service.request_timeout.count() / 1000.0));
  }
  if (error.kind == HttpError::Decode)
    return sentence(std::format("{} sent a reply that is not what its API returns.", service.name));
  if (error.kind == HttpError::Cancelled)
    return sentence(std::format("The request to {} was cancelled.", service.name));
  return sentence(std::format("The request to {} failed ({}).", service.name, error.message));
}

}  // namespace tq_llm
