#include "EncoderArguments.h"

std::string_view InputOption(int layerCode)
{
    // Each option selects the decoder for one layer. The decoder is not chosen by looking at the
    // data: Layer III audio fed to the Layer I decoder comes out as a few hundred bytes of noise,
    // and the encoder still reports success.
    switch (layerCode) {
    case 1:
        return "--mp1input";
    case 2:
        return "--mp2input";
    case 3:
        return "--mp3input";
    default:
        return {};
    }
}

std::string PathArgument(const std::filesystem::path &path)
{
    std::string text = path.string();
    if (path.is_relative() && text.starts_with('-'))
        text.insert(0, "./");
    return text;
}

std::vector<std::string> EncoderArguments(bool resample, int layerCode, const EncoderOptions &options,
    const std::filesystem::path &source, const std::filesystem::path &target, bool sourceOnStandardInput)
{
    const std::string_view input = InputOption(layerCode);
    if (input.empty() || options.bitrate <= 0)
        return {};

    std::vector<std::string> arguments { std::string(input) };
    if (resample) {
        // MPEG 2 and 2.5 stop at 160 kbit/s; higher targets need MPEG 1 and so a 44.1 kHz stream.
        arguments.emplace_back("--resample");
        arguments.emplace_back("44100");
    }
    arguments.emplace_back("-c"); // mark the result as copyrighted
    arguments.push_back("-q" + std::to_string(options.quality));
    arguments.push_back(std::string("-m") + ModeLetter(options.channelMode));
    arguments.push_back("-b" + std::to_string(options.bitrate));
    arguments.push_back(sourceOnStandardInput ? std::string("-") : PathArgument(source));
    arguments.push_back(PathArgument(target));
    return arguments;
}
