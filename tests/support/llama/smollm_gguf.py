#!/usr/bin/env python3
"""smollm_gguf.py CACHE_DIR [REPO]: prints the path of a GGUF file of a Llama-family chat model from the hub.

The model is loaded by name with huggingface_hub, which reads the HF_HUB_* variables. The converted file is kept in
CACHE_DIR under the repository's name and revision, so a new revision on the hub makes a new file. Exit status 3 means
that the hub could not be reached.
"""

import json
import os
import sys
import tempfile
from pathlib import Path

import gguf
import numpy as np

UNREACHABLE = 3
WEIGHTS_AND_TOKENIZER = ["config.json", "model.safetensors", "tokenizer.json", "tokenizer_config.json"]


def read_safetensors(path):
    """Every tensor of the file as float32. Read by hand: numpy has no bfloat16."""
    data = path.read_bytes()
    header_size = int.from_bytes(data[:8], "little")
    header = json.loads(data[8 : 8 + header_size])
    start = 8 + header_size
    tensors = {}
    for name, entry in header.items():
        if name == "__metadata__":
            continue
        begin, end = entry["data_offsets"]
        raw = data[start + begin : start + end]
        kind = entry["dtype"]
        if kind == "BF16":
            values = (np.frombuffer(raw, dtype=np.uint16).astype(np.uint32) << 16).view(np.float32)
        elif kind == "F16":
            values = np.frombuffer(raw, dtype=np.float16).astype(np.float32)
        elif kind == "F32":
            values = np.frombuffer(raw, dtype=np.float32)
        else:
            raise ValueError(f"{name}: unsupported tensor type {kind}")
        tensors[name] = values.reshape(entry["shape"])
    return tensors


def interleave_rotary_halves(weights, heads):
    """The checkpoint rotates the two halves of each head's rows; llama.cpp rotates neighbouring rows."""
    rows = weights.shape[0]
    return weights.reshape(heads, 2, rows // heads // 2, *weights.shape[1:]).swapaxes(1, 2).reshape(weights.shape)


def add_tokenizer(writer, folder):
    tokenizer = json.loads((folder / "tokenizer.json").read_text())
    settings = json.loads((folder / "tokenizer_config.json").read_text())
    model = tokenizer["model"]
    if model["type"] != "BPE":
        raise ValueError(f"unsupported tokenizer {model['type']}")

    vocabulary = dict(model["vocab"])
    special = {}
    for added in tokenizer.get("added_tokens", []):
        vocabulary[added["content"]] = added["id"]
        if added.get("special"):
            special[added["content"]] = added["id"]
    size = max(vocabulary.values()) + 1
    tokens = [f"[PAD{index}]" for index in range(size)]
    types = [gguf.TokenType.UNUSED] * size
    for text, index in vocabulary.items():
        tokens[index] = text
        types[index] = gguf.TokenType.CONTROL if text in special else gguf.TokenType.NORMAL

    merges = [merge if isinstance(merge, str) else " ".join(merge) for merge in model["merges"]]
    writer.add_tokenizer_model("gpt2")
    writer.add_tokenizer_pre("smollm")
    writer.add_token_list(tokens)
    writer.add_token_types(types)
    writer.add_token_merges(merges)

    def token_id(name):
        value = settings.get(name)
        if isinstance(value, dict):
            value = value.get("content")
        return vocabulary.get(value) if value else None

    for name, add in [("bos_token", writer.add_bos_token_id), ("eos_token", writer.add_eos_token_id),
                      ("unk_token", writer.add_unk_token_id), ("pad_token", writer.add_pad_token_id)]:
        if (found := token_id(name)) is not None:
            add(found)
    writer.add_add_bos_token(bool(settings.get("add_bos_token", False)))
    if template := settings.get("chat_template"):
        writer.add_chat_template(template)
    return size


def convert(folder, target, name):
    config = json.loads((folder / "config.json").read_text())
    if config.get("model_type") != "llama":
        raise ValueError(f"unsupported model type {config.get('model_type')}")
    width, heads = config["hidden_size"], config["num_attention_heads"]
    kv_heads = config.get("num_key_value_heads", heads)
    layers = config["num_hidden_layers"]

    writer = gguf.GGUFWriter(str(target), "llama")
    writer.add_name(name)
    writer.add_context_length(config["max_position_embeddings"])
    writer.add_embedding_length(width)
    writer.add_block_count(layers)
    writer.add_feed_forward_length(config["intermediate_size"])
    writer.add_rope_dimension_count(width // heads)
    writer.add_head_count(heads)
    writer.add_head_count_kv(kv_heads)
    writer.add_layer_norm_rms_eps(config["rms_norm_eps"])
    writer.add_rope_freq_base(config.get("rope_theta", 10000.0))
    writer.add_file_type(gguf.LlamaFileType.MOSTLY_F16)
    writer.add_vocab_size(add_tokenizer(writer, folder))

    tensors = read_safetensors(folder / "model.safetensors")
    names = {"model.embed_tokens.weight": "token_embd.weight", "model.norm.weight": "output_norm.weight"}
    # With tied embeddings there is no output matrix, and llama.cpp reuses the token embeddings.
    if "lm_head.weight" in tensors and not config.get("tie_word_embeddings", False):
        names["lm_head.weight"] = "output.weight"
    parts = {"input_layernorm": "attn_norm", "post_attention_layernorm": "ffn_norm",
             "self_attn.q_proj": "attn_q", "self_attn.k_proj": "attn_k", "self_attn.v_proj": "attn_v",
             "self_attn.o_proj": "attn_output", "mlp.gate_proj": "ffn_gate", "mlp.up_proj": "ffn_up",
             "mlp.down_proj": "ffn_down"}
    for layer in range(layers):
        for ours, theirs in parts.items():
            names[f"model.layers.{layer}.{ours}.weight"] = f"blk.{layer}.{theirs}.weight"

    for source, destination in names.items():
        values = tensors[source]
        if destination.endswith("attn_q.weight"):
            values = interleave_rotary_halves(values, heads)
        elif destination.endswith("attn_k.weight"):
            values = interleave_rotary_halves(values, kv_heads)
        # Vectors stay in single precision, as llama.cpp expects of norms.
        values = values.astype(np.float16 if values.ndim == 2 else np.float32)
        writer.add_tensor(destination, np.ascontiguousarray(values))

    writer.write_header_to_file()
    writer.write_kv_data_to_file()
    writer.write_tensors_to_file()
    writer.close()


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    cache = Path(sys.argv[1])
    repo = sys.argv[2] if len(sys.argv) == 3 else "HuggingFaceTB/SmolLM2-135M-Instruct"

    import huggingface_hub

    try:
        revision = huggingface_hub.HfApi().model_info(repo).sha
    except Exception as error:  # Any failure to reach the hub is the same to the caller.
        print(f"the model hub did not answer for {repo}: {error}", file=sys.stderr)
        sys.exit(UNREACHABLE)

    target = cache / f"{repo.replace('/', '--')}-{revision}.gguf"
    if not target.exists():
        cache.mkdir(parents=True, exist_ok=True)
        with tempfile.TemporaryDirectory(dir=cache) as scratch:
            folder = Path(huggingface_hub.snapshot_download(repo, revision=revision, local_dir=Path(scratch) / "hub",
                                                            allow_patterns=WEIGHTS_AND_TOKENIZER))
            partial = Path(scratch) / "model.gguf"
            convert(folder, partial, repo.split("/")[-1])
            # Renamed only when whole, so that a run cut short leaves nothing that looks usable.
            os.replace(partial, target)
    print(target)


if __name__ == "__main__":
    main()
