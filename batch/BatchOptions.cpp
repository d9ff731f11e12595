/*
 * Turns the arguments that follow "--batch" into a BatchOptions, or into the first reason they
 * cannot be used, and builds the --help text. ParseBatchOptions walks the arguments once. Plain
 * words, "-" and everything after "--" become paths. Options that take a value are checked by
 * SetValue, and the rest go to SetFlag. The first error ends the walk and is returned together
 * with whatever options were already set. The bitrate lists in both the messages and the help come
 * from the same preset table.
 */
#include "BatchOptions.h"

#include "BitratePresets.h"
#include "EncoderJobs.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace {

// The whole text must be a decimal int within [lowest, highest]. "12a" stops before 'a' and is
// refused, a leading space or '+' fails in from_chars, and an overflowing number is an error. So
// "95" checked against 0..90 gives nullopt.
std::optional<int> Number(std::string_view text, int lowest, int highest)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < lowest || value > highest)
        return std::nullopt;
    return value;
}

// Joins the preset bitrates with ", " in table order.
std::string PresetBitrates()
{
    std::string list;
    for (const BitratePreset &preset : BitratePresets)
        list += (list.empty() ? "" : ", ") + std::to_string(preset.bitrate);
    return list;
}

bool IsPresetBitrate(int bitrate)
{
    return std::any_of(BitratePresets.begin(), BitratePresets.end(),
        [bitrate](const BitratePreset &preset) { return preset.bitrate == bitrate; });
}

// Sets one option that takes a value; an empty text when it was fine, else why not.
std::string SetValue(BatchOptions &options, std::string_view name, std::string_view value)
{
    const std::string quoted = "“" + std::string(value) + "”";
    if (name == "--bitrate") {
        // The range check comes first, and then the number must equal a preset exactly, so an
        // in-range number that is not a preset is still refused.
        const std::optional<int> bitrate = Number(value, 1, 100000);
        if (!bitrate || !IsPresetBitrate(*bitrate))
            return "--bitrate 的值 " + quoted + " 无效，可用的比特率（kbit/s）：" + PresetBitrates();
        options.bitrate = bitrate;
    } else if (name == "--quality") {
        // The field is assigned even when parsing fails, so a bad value wipes out an earlier good
        // one. The returned error ends parsing anyway.
        options.quality = Number(value, 0, 9);
        if (!options.quality)
            return "--quality 的值 " + quoted + " 无效，应为 0 到 9";
    } else if (name == "--mode") {
        if (value == "auto")
            options.channelMode = ChannelMode::Auto;
        else if (value == "stereo")
            options.channelMode = ChannelMode::Stereo;
        else if (value == "mono")
            options.channelMode = ChannelMode::Mono;
        else
            return "--mode 的值 " + quoted + " 无效，应为 auto、stereo 或 mono";
    } else if (name == "--priority") {
        if (value == "above-normal")
            options.priority = Priority::AboveNormal;
        else if (value == "normal")
            options.priority = Priority::Normal;
        else if (value == "below-normal")
            options.priority = Priority::BelowNormal;
        else if (value == "low")
            options.priority = Priority::Low;
        else
            return "--priority 的值 " + quoted + " 无效，应为 above-normal、normal、below-normal 或 low";
    } else if (name == "--jobs") {
        // 0 is allowed here and means one encoder per usable processor.
        options.jobs = Number(value, 0, MaxEncoderJobs);
        if (!options.jobs)
            return "--jobs 的值 " + quoted + " 无效，应为 0 到 " + std::to_string(MaxEncoderJobs);
    } else if (name == "--into") {
        // Catches "--into=", which gives an empty value.
        if (value.empty())
            return "--into 缺少文件夹";
        options.into = std::string(value);
    } else if (name == "--min-saving") {
        options.minSaving = Number(value, 0, 90);
        if (!options.minSaving)
            return "--min-saving 的值 " + quoted + " 无效，应为 0 到 90";
    }
    // A name that TakesValue accepts but this chain does not handle falls through to here and is
    // accepted with its value ignored. The two lists must therefore name the same options.
    return {};
}

bool TakesValue(std::string_view name)
{
    return name == "--bitrate" || name == "--quality" || name == "--mode" || name == "--priority"
        || name == "--jobs" || name == "--min-saving" || name == "--into";
}

// Sets one option without a value; false for a name the batch mode does not know.
bool SetFlag(BatchOptions &options, std::string_view name)
{
    // "-h" is the only short form.
    if (name == "--keep-whole-tag")
        options.keepWholeTag = true;
    else if (name == "--no-keep-whole-tag")
        options.keepWholeTag = false;
    else if (name == "--replace")
        options.replace = true;
    else if (name == "--keep-times")
        options.keepTimes = true;
    else if (name == "--include-results")
        options.includeResults = true;
    else if (name == "--dry-run")
        options.dryRun = true;
    else if (name == "--json")
        options.json = true;
    else if (name == "--help" || name == "-h")
        options.help = true;
    else if (name == "--version")
        options.version = true;
    else
        return false;
    return true;
}

} // namespace

ParsedBatchOptions ParseBatchOptions(const std::vector<std::string> &arguments)
{
    ParsedBatchOptions parsed;
    BatchOptions &options = parsed.options;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        // After "--", even "-x.mp3" is a path.
        if (optionsEnded || !argument.starts_with('-') || argument == "-") {
            options.paths.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // The split happens at the first '=': "--bitrate=128" gives name "--bitrate" and value
        // "128". For "--jobs=2=3", SetValue sees "2=3" and refuses it.
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        if (TakesValue(name)) {
            std::string value;
            if (equals != std::string::npos) {
                value = argument.substr(equals + 1);
            } else if (i + 1 < arguments.size()) {
                // The next argument is taken even if it starts with '-', so "--into --replace"
                // uses "--replace" as the folder.
                value = arguments[++i];
            } else {
                parsed.error = name + " 缺少值";
                return parsed;
            }
            parsed.error = SetValue(options, name, value);
            if (!parsed.error.empty())
                return parsed;
            continue;
        }
        // A flag written with '=', such as "--json=1", is reported as unknown.
        if (equals != std::string::npos || !SetFlag(options, name)) {
            parsed.error = "未知的选项：" + argument;
            return parsed;
        }
    }
    // This is checked only after every argument, so the order of the two options does not matter.
    if (options.into && options.replace)
        parsed.error = "--into 和 --replace 不能同时使用";
    return parsed;
}

std::string BatchUsage()
{
    // The preset list is spliced into the middle of the literal, so the help always matches what
    // --bitrate accepts.
    return "用法：brimtoller --batch [选项] 文件或文件夹...\n"
           "不打开窗口，把每个 MP3 文件重新编码为旁边的 <名称>.lite.mp3，并复制其标签。\n"
           "文件夹中的 MP3 文件（含子文件夹）都会被处理。未给出的选项取自窗口的设置文件。\n"
           "\n"
           "  --bitrate KBPS            目标比特率："
        + PresetBitrates()
        + "\n"
          "  --quality 0-9             编码品质，0 最好，9 最快\n"
          "  --mode auto|stereo|mono   声道模式\n"
          "  --priority above-normal|normal|below-normal|low\n"
          "                            编码器的优先级\n"
          "  --jobs N                  同时运行的编码器数（0-16，0 为每个可用处理器一个）\n"
          "  --keep-whole-tag          结果保留完整标签（封面、歌词等）\n"
          "  --no-keep-whole-tag       结果只保留七项文字标签\n"
          "  --include-results         文件夹中以前的结果（*.lite.mp3）也处理\n"
          "  --min-saving N            只保留至少小 N%（0-90）的结果，其余跳过\n"
          "  --into DIR                结果保存到文件夹 DIR，保持原目录结构\n"
          "  --replace                 结果替换原文件，原文件移到回收站（只保留变小的结果）\n"
          "  --keep-times              结果保留原文件的修改时间\n"
          "  --dry-run                 只显示每个文件的预计大小和总计，不编码\n"
          "  --json                    标准输出每行一个 JSON 对象\n"
          "  --help                    显示本帮助\n"
          "  --version                 显示版本\n"
          "\n"
          "退出状态：0 没有文件失败，1 有文件失败，2 用法错误，130 被 SIGINT 中断，143 被 SIGTERM 中断。\n";
}
